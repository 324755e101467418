// --trace SECONDS=FILE: the events of the frame that ends at the first retrace after that time
// (platform/events.h), one a line with a .txt name, else as JSON. The machine records events
// only while a trace is still due.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/events.h"
#include "platform/frontend/sinks.h"

namespace pc::frontend {

class TraceSink final : public FrameSink {
 public:
  explicit TraceSink(std::vector<Shot> traces);
  // `start_ns`: the run's time when the machine started; null: the machine goes.
  void Attach(Machine* machine, int64_t start_ns = 0);

  bool wanted() const override { return recorder_ != nullptr && !pending_.empty(); }
  void Present(const Frame& frame, int64_t t_ns, SinkErrors* errors) override;
  // Those still due at the end get the frame as far as it went; one past the end is an error.
  void Finish(const Frame& last, int64_t end_ns, SinkErrors* errors) override;

 private:
  void Write(const Shot& trace, const FrameEvents& frame, SinkErrors* errors);
  void StopRecording();

  Machine* machine_ = nullptr;
  int64_t start_ns_ = 0;
  std::unique_ptr<EventRecorder> recorder_;
  std::vector<Shot> pending_;  // sorted by time
};

}  // namespace pc::frontend
