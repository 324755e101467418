/*
 * Writes snapshots of the running machine at the times asked for. Attach comes first, as the
 * states are read from its machine; each Present then writes the inspections that have come due
 * and decides whether to keep a copy of the machine for the next one, and Finish deals with the
 * rest. The copy is needed because the machine has moved on by the time a later retrace shows that
 * an inspection was due.
 */
#include "platform/frontend/inspect_sink.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/frontend/png_writer.h"
#include "platform/frontend/temp_file.h"
#include "platform/inspect/json.h"
#include "platform/inspect/panel.h"
#include "platform/machine.h"

namespace pc::frontend {

namespace {
bool EndsWith(const std::string& s, const char* tail) {
  const size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

}  // namespace

bool WriteTextFile(const std::string& path, const std::string& text, std::string* error) {
  std::string temp_path;
  const int fd = OpenOutputFile(path, &temp_path, error, FifoOpen::kFailWithoutReader);
  if (fd < 0) return false;
  std::string failure;
  // write may take only part of the text, so each turn goes on from DONE; a call broken by a
  // signal wrote nothing and is tried again.
  for (size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failure = WriteFailure(path, errno);
      break;
    }
    done += static_cast<size_t>(n);
  }
  // close can report a late write error, so it counts as a failure too, but it does not replace an
  // earlier one.
  if (::close(fd) != 0 && failure.empty()) failure = WriteFailure(path, errno);
  return FinishTempFile(&temp_path, path, &failure, error);
}

namespace {
}  // namespace

bool WriteInspection(const std::string& path, const inspect::Snapshot& snapshot, const std::vector<uint8_t>& vram,
                     const Frame& picture, std::string* error) {
  if (!EndsWith(path, ".png")) return WriteTextFile(path, inspect::ToJson(snapshot), error);
  const inspect::RgbImage both =
      inspect::Compose(picture, inspect::DefaultScale(picture), inspect::RenderPanel(snapshot, vram));
  return WriteRgbPng(path, both.width, both.height, both.rgb, error);
}

InspectSink::InspectSink(std::vector<Shot> inspects) : pending_(std::move(inspects)) {
  // Stable, so inspections for the same time are written in the order given.
  std::stable_sort(pending_.begin(), pending_.end(),
                   [](const Shot& a, const Shot& b) { return a.time_ns < b.time_ns; });
}

void InspectSink::Attach(Machine* machine, int64_t start_ns) {
  machine_ = machine;
  start_ns_ = start_ns;
  if (machine_ != nullptr && !pending_.empty()) machine_->vga.video_memory().CountPlaces(true);
}

InspectSink::State InspectSink::Now(const Frame& frame) const {
  return {inspect::Take(*machine_), machine_->vga.vram(), frame};
}

void InspectSink::Write(const Shot& inspect, const State& state, SinkErrors* errors) {
  std::string error;
  if (!WriteInspection(inspect.path, state.snapshot, state.vram, state.picture, &error)) errors->push_back(error);
}

void InspectSink::Present(const Frame& frame, int64_t t_ns, SinkErrors* errors) {
  // As a shot: an inspection at time T shows the retrace presented last at or before T.
  while (!pending_.empty() && pending_.front().time_ns < t_ns) {
    if (!held_) held_ = Now(frame);  // none before T: the first one after
    Write(pending_.front(), *held_, errors);
    pending_.erase(pending_.begin());
  }
  held_.reset();
  // With retraces at 14 and 28 ms and an inspection at 20, the state at 14 is kept, since 28 > 20,
  // and written at 28. The VGA counts from the machine's start, so start_ns_ is taken off and put
  // back.
  if (!pending_.empty() && machine_->vga.NextRetraceNs(t_ns - start_ns_) + start_ns_ > pending_.front().time_ns) held_ = Now(frame);
}

void InspectSink::Finish(const Frame& last, int64_t end_ns, SinkErrors* errors) {
  for (const Shot& inspect : pending_)
    if (DueByEnd("inspection", inspect, end_ns, errors)) Write(inspect, Now(last), errors);
  pending_.clear();
}

}  // namespace pc::frontend
