// INT 33h: the mouse driver. Functions 0 (reset), 2 (hide cursor), 3 (position and buttons),
// 4 (set position), 7/8 (horizontal/vertical range) and 0x21 (software reset). The position is
// kept in the driver's own units: device motion moves it one unit per mickey, clamped to the
// range last set. Without a driver INT 33h is a bare IRET and leaves every register alone.
#pragma once

#include <cstdint>

#include "platform/device.h"
#include "platform/pc.h"

namespace pc {

class MouseDriver : public Device {
 public:
  void Configure(bool installed, bool knows_soft_reset) {
    installed_ = installed;
    knows_soft_reset_ = knows_soft_reset;
  }
  bool installed() const { return installed_; }
  // True once a program has talked to the driver (the window then captures the mouse).
  bool in_use() const { return in_use_; }

  void Move(int dx, int dy);
  void SetButton(int button, bool down);  // 0 left, 1 right, 2 middle
  // Device: INT 33h. Without a driver the calls still poll or change as with one, and
  // leave every register alone.
  std::string_view name() const override { return "mouse driver"; }
  void Attach(Bus& bus) override;
  void Interrupt(uint8_t number, Registers& r) override;
  uint16_t Function(uint8_t, const Registers& r) const override { return r.ax; }  // AH is 0
  void Describe(inspect::Snapshot& snapshot) const override;

  int x() const { return x_; }
  int y() const { return y_; }
  uint16_t buttons() const { return buttons_; }

 private:
  void Serve(Registers& r);
  void Reset();
  void Clamp();

  Bus* bus_ = nullptr;
  bool installed_ = true;
  bool knows_soft_reset_ = true;
  bool in_use_ = false;
  int x_ = 320, y_ = 100;
  int x_min_ = 0, x_max_ = 639, y_min_ = 0, y_max_ = 199;
  int cursor_level_ = -1;  // shown when 0
  uint16_t buttons_ = 0;
};

}  // namespace pc
