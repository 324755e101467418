// --inspect SECONDS=FILE: the inspector's snapshot of the machine as it was at the retrace shown
// at that time (the picture --shot would write), as JSON, or with a .png name that picture
// beside the inspector panel. The activity counters are those since the retrace before.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/frontend/sinks.h"
#include "platform/inspect/snapshot.h"

namespace pc::frontend {

// Writes `text` to `path` whole, or nothing (*error set to one line).
bool WriteTextFile(const std::string& path, const std::string& text, std::string* error);

// Writes the snapshot (JSON) or the picture beside the panel (a name ending in .png) to `path`.
bool WriteInspection(const std::string& path, const inspect::Snapshot& snapshot, const std::vector<uint8_t>& vram,
                     const Frame& picture, std::string* error);

class InspectSink final : public FrameSink {
 public:
  explicit InspectSink(std::vector<Shot> inspects);
  // `start_ns`: the run's time when the machine started (the launcher runs one after another).
  // While inspections are due, the machine counts the bytes drawn into each page.
  void Attach(Machine* machine, int64_t start_ns = 0);

  bool wanted() const override { return machine_ != nullptr && !pending_.empty(); }
  void Present(const Frame& frame, int64_t t_ns, SinkErrors* errors) override;
  // Those still due at the end show the machine as it ends; one past the end is an error.
  void Finish(const Frame& last, int64_t end_ns, SinkErrors* errors) override;

 private:
  struct State {
    inspect::Snapshot snapshot;
    std::vector<uint8_t> vram;
    Frame picture;
  };
  State Now(const Frame& frame) const;
  void Write(const Shot& inspect, const State& state, SinkErrors* errors);

  Machine* machine_ = nullptr;
  int64_t start_ns_ = 0;
  std::vector<Shot> pending_;  // sorted by time
  // The machine at the last retrace, kept only when the next one comes after the next
  // inspection's time (the copy of video memory is not made every frame).
  std::optional<State> held_;
};

}  // namespace pc::frontend
