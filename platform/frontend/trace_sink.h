// --trace SECONDS=FILE: the events of the frame that ends at the first retrace after that time
// (platform/events.h), one a line with a .txt name, else as JSON; and --inspect at an event
// (platform/frontend/breakpoints.h). The machine records events only while one is still due.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/events.h"
#include "platform/frontend/breakpoints.h"
#include "platform/frontend/sinks.h"

namespace pc::frontend {

class TraceSink final : public FrameSink {
 public:
  TraceSink(std::vector<Shot> traces, std::vector<Breakpoint> breaks);
  // `start_ns`: the run's time when the machine started; null: the machine goes.
  void Attach(Machine* machine, int64_t start_ns = 0);

  bool wanted() const override { return recorder_ != nullptr; }
  void Present(const Frame& frame, int64_t t_ns, SinkErrors* errors) override;
  // Those still due at the end get the frame as far as it went; one past the end is an error.
  void Finish(const Frame& last, int64_t end_ns, SinkErrors* errors) override;

 private:
  void Write(const Shot& trace, const FrameEvents& frame, SinkErrors* errors);
  void StopRecording();
  void StopWhenDone();
  void Watch(const Event& e);
  // The snapshot of the machine now, with the picture as far as it is drawn.
  void Inspect(const std::string& path, const Frame* shown);

  Machine* machine_ = nullptr;
  int64_t start_ns_ = 0;
  std::unique_ptr<EventRecorder> recorder_;
  std::vector<Shot> pending_;  // sorted by time
  std::vector<Breakpoint> breaks_;
  SinkErrors errors_;  // met while the machine ran, reported at the next retrace
};

}  // namespace pc::frontend
