// The window's inspector: the panel beside the picture, made again from the machine at the
// retraces while it is shown (a few times a second, and at every retrace stepped to), a palette
// entry chosen by a click, and the palette and the pages saved as PNGs. Also the paces the
// emulated clock can run at.
#pragma once

#include <cstdint>
#include <string>

#include "platform/frontend/sinks.h"
#include "platform/frontend/window.h"
#include "platform/inspect/panel.h"

namespace pc {
class Machine;
}  // namespace pc

namespace pc::frontend {

struct Pace {
  int numerator, denominator;
};
// Slow motion to twice real time; kPaces[kRealTimePace] is real time.
inline constexpr Pace kPaces[] = {{1, 8}, {1, 4}, {1, 2}, {1, 1}, {2, 1}};
inline constexpr int kRealTimePace = 3;
// For the title: "1/8 speed", "2x speed"; empty at real time.
std::string PaceText(int pace);

class InspectorPanel final : public FrameSink {
 public:
  explicit InspectorPanel(HostWindow& window) : window_(window) {}
  // While the panel is shown, the machine counts the bytes drawn into each page.
  void Attach(Machine* machine);

  bool open() const { return open_; }
  // Shows the panel (drawn from the machine as it is now) or takes it away.
  void Toggle();
  // Draws the panel again now, if it is shown (the state at a retrace stepped to).
  void Refresh();
  // A click at (x, y) of the panel: a palette swatch becomes the entry shown with its numbers.
  void Click(int x, int y);
  // Writes PREFIX-palette.png and PREFIX-<page>.png (bank-0, page-1, plane-2, ...); their names
  // into *written, or false with *error.
  bool Save(const std::string& prefix, std::string* written, std::string* error) const;

  bool wanted() const override { return open_ && machine_ != nullptr; }
  void Present(const Frame& frame, int64_t t_ns, SinkErrors* errors) override;

 private:
  void Draw();

  HostWindow& window_;
  Machine* machine_ = nullptr;
  bool open_ = false;
  inspect::PanelView view_;
  inspect::RgbImage panel_;
  int64_t drawn_at_ns_ = 0;  // host time of the last drawing
};

}  // namespace pc::frontend
