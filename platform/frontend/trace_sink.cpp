/*
 * Keeps the machine recording only as long as a trace or breakpoint waits for it. Attach hangs an
 * EventRecorder on the machine; while the machine runs, the recorder hands events to Watch, which
 * takes matching breakpoints at once, and at a retrace Present writes the traces that have come
 * due from the recorder's last frame. Finish settles what remains. Errors met between retraces
 * collect in errors_ until Present or Finish passes them on.
 */
#include "platform/frontend/trace_sink.h"

#include <algorithm>

#include "platform/frontend/inspect_sink.h"
#include "platform/inspect/snapshot.h"
#include "platform/machine.h"

namespace pc::frontend {

TraceSink::TraceSink(std::vector<Shot> traces, std::vector<Breakpoint> breaks)
    : pending_(std::move(traces)), breaks_(std::move(breaks)) {
  std::stable_sort(pending_.begin(), pending_.end(),
                   [](const Shot& a, const Shot& b) { return a.time_ns < b.time_ns; });
}

void TraceSink::StopRecording() {
  // The machine holds a bare pointer to the recorder, so it is taken off before the reset frees
  // it; a different recorder put there since then stays.
  if (machine_ && machine_->recorder() == recorder_.get()) machine_->Record(nullptr);
  recorder_.reset();
}

void TraceSink::Attach(Machine* machine, int64_t start_ns) {
  StopRecording();
  machine_ = machine;
  start_ns_ = start_ns;
  if (machine_ == nullptr || (pending_.empty() && breaks_.empty())) return;
  recorder_ = std::make_unique<EventRecorder>(machine_->vga);
  if (!breaks_.empty()) recorder_->watch = [this](const Event& e) { Watch(e); };
  machine_->Record(recorder_.get());
}

void TraceSink::StopWhenDone() {
  if (pending_.empty() && breaks_.empty()) StopRecording();  // the accesses' own ways again
}

void TraceSink::Inspect(const std::string& path, const Frame* shown) {
  Frame picture;
  if (shown) {
    picture = *shown;
  } else {
    machine_->vga.Scanout(machine_->memory, &picture);
  }
  std::string error;
  if (!WriteInspection(path, inspect::Take(*machine_), machine_->vga.vram(), picture, &error))
    errors_.push_back(error);
}

void TraceSink::Watch(const Event& e) {
  const int64_t now = start_ns_ + machine_->now_ns();
  // An entry leaves the list as it is taken, so it fires once. Recording is not stopped here even
  // when the list empties: that would destroy the recorder whose watch function is still running.
  std::erase_if(breaks_, [&](const Breakpoint& b) {
    if (now < b.after_ns || !Matches(b, e, machine_->vga)) return false;
    Inspect(b.path, nullptr);
    return true;
  });
}

void TraceSink::Write(const Shot& trace, const FrameEvents& frame, SinkErrors* errors) {
  const bool text = trace.path.size() >= 4 && trace.path.compare(trace.path.size() - 4, 4, ".txt") == 0;
  std::string error;
  if (!WriteTextFile(trace.path, text ? EventsText(frame) : EventsJson(frame), &error)) errors->push_back(error);
}

void TraceSink::Present(const Frame& frame, int64_t t_ns, SinkErrors* errors) {
  errors->insert(errors->end(), errors_.begin(), errors_.end());
  errors_.clear();
  // Strictly earlier: a trace set for exactly t_ns waits for the next retrace.
  while (!pending_.empty() && pending_.front().time_ns < t_ns) {
    Write(pending_.front(), recorder_->last(), errors);
    pending_.erase(pending_.begin());
  }
  std::erase_if(breaks_, [&](const Breakpoint& b) {
    if (b.kind != Breakpoint::Kind::kFrame || recorder_->last().frame != b.frame || t_ns < b.after_ns) return false;
    Inspect(b.path, &frame);
    return true;
  });
  errors->insert(errors->end(), errors_.begin(), errors_.end());
  errors_.clear();
  StopWhenDone();
}

void TraceSink::Finish(const Frame&, int64_t end_ns, SinkErrors* errors) {
  for (const Shot& trace : pending_) {
    if (!DueByEnd("trace", trace, end_ns, errors)) continue;
    if (recorder_) {
      FrameEvents partial = recorder_->current();
      // The frame is closed in the machine's time, not the run's: with start_ns_ at 2 s, a run
      // ending at 5 s gives 3 s.
      partial.end_ns = end_ns - start_ns_;
      Write(trace, partial, errors);
    } else {
      Write(trace, FrameEvents{}, errors);
    }
  }
  pending_.clear();
  errors->insert(errors->end(), errors_.begin(), errors_.end());
  errors_.clear();
  for (const Breakpoint& b : breaks_) errors->push_back("inspection at an event not taken: it did not happen before the run ended (" + b.path + ")");
  breaks_.clear();
  StopRecording();
}

}  // namespace pc::frontend
