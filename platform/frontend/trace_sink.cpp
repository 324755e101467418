#include "platform/frontend/trace_sink.h"

#include <algorithm>

#include "platform/frontend/inspect_sink.h"
#include "platform/machine.h"

namespace pc::frontend {

TraceSink::TraceSink(std::vector<Shot> traces) : pending_(std::move(traces)) {
  std::stable_sort(pending_.begin(), pending_.end(),
                   [](const Shot& a, const Shot& b) { return a.time_ns < b.time_ns; });
}

void TraceSink::StopRecording() {
  if (machine_ && machine_->recorder() == recorder_.get()) machine_->Record(nullptr);
  recorder_.reset();
}

void TraceSink::Attach(Machine* machine, int64_t start_ns) {
  StopRecording();
  machine_ = machine;
  start_ns_ = start_ns;
  if (machine_ == nullptr || pending_.empty()) return;
  recorder_ = std::make_unique<EventRecorder>(machine_->vga);
  machine_->Record(recorder_.get());
}

void TraceSink::Write(const Shot& trace, const FrameEvents& frame, SinkErrors* errors) {
  const bool text = trace.path.size() >= 4 && trace.path.compare(trace.path.size() - 4, 4, ".txt") == 0;
  std::string error;
  if (!WriteTextFile(trace.path, text ? EventsText(frame) : EventsJson(frame), &error)) errors->push_back(error);
}

void TraceSink::Present(const Frame&, int64_t t_ns, SinkErrors* errors) {
  while (!pending_.empty() && pending_.front().time_ns < t_ns) {
    Write(pending_.front(), recorder_->last(), errors);
    pending_.erase(pending_.begin());
  }
  if (pending_.empty()) StopRecording();  // nothing more to record: the accesses' own ways again
}

void TraceSink::Finish(const Frame&, int64_t end_ns, SinkErrors* errors) {
  for (const Shot& trace : pending_) {
    if (!DueByEnd("trace", trace, end_ns, errors)) continue;
    if (recorder_) {
      FrameEvents partial = recorder_->current();
      partial.end_ns = end_ns - start_ns_;
      Write(trace, partial, errors);
    } else {
      Write(trace, FrameEvents{}, errors);
    }
  }
  pending_.clear();
  StopRecording();
}

}  // namespace pc::frontend
