/*
 * Host motion and buttons update the same state that INT 33h calls read and change through the
 * caller's registers. Every position or range change ends clamped or centred, so the position
 * stays inside the current range. Attach must come before Interrupt, which needs its bus pointer.
 */
#include "platform/mouse_driver.h"

#include <algorithm>
#include <utility>

#include "platform/inspect/snapshot.h"

namespace pc {

void MouseDriver::Reset() {
  x_min_ = 0, x_max_ = 639, y_min_ = 0, y_max_ = 199;
  // The + 1 rounds the middle up: 640 / 2 = 320 and 200 / 2 = 100.
  x_ = (x_min_ + x_max_ + 1) / 2;
  y_ = (y_min_ + y_max_ + 1) / 2;
  cursor_level_ = -1;
}

void MouseDriver::Clamp() {
  x_ = std::clamp(x_, x_min_, x_max_);
  y_ = std::clamp(y_, y_min_, y_max_);
}

void MouseDriver::Move(int dx, int dy) {
  if (!installed_) return;
  // Keep the sum in range before clamping so a huge motion cannot overflow.
  x_ = static_cast<int>(std::clamp<long long>(static_cast<long long>(x_) + dx, x_min_, x_max_));
  y_ = static_cast<int>(std::clamp<long long>(static_cast<long long>(y_) + dy, y_min_, y_max_));
}

void MouseDriver::SetButton(int button, bool down) {
  if (!installed_ || button < 0 || button > 2) return;
  const uint16_t bit = static_cast<uint16_t>(1u << button);
  buttons_ = down ? static_cast<uint16_t>(buttons_ | bit) : static_cast<uint16_t>(buttons_ & ~bit);
}

void MouseDriver::Attach(Bus& bus) {
  bus_ = &bus;
  bus.ClaimInterrupt(0x33, this);
}

void MouseDriver::Interrupt(uint8_t, Registers& r) {
  // The position query is a poll; the other functions change the driver's state.
  if (r.ax == 0x0003) {
    bus_->Poll(kWatchInput);
  } else {
    bus_->Changed();
  }
  Serve(r);
}

void MouseDriver::Serve(Registers& r) {
  if (!installed_) return;
  in_use_ = true;
  // Coordinates arrive as 16-bit two's complement: 0xFFFF is -1, not 65535.
  auto as_signed = [](uint16_t v) { return static_cast<int>(static_cast<int16_t>(v)); };
  switch (r.ax) {
    case 0x0000:
      Reset();
      r.ax = 0xFFFF;
      r.bx = 2;
      break;
    case 0x0021:
      if (!knows_soft_reset_) break;  // an old driver: AX comes back unchanged
      Reset();
      r.ax = 0xFFFF;
      r.bx = 2;
      break;
    // Shows and hides nest: two hides from -1 give -3, so three shows are needed to reach 0.
    case 0x0001: ++cursor_level_; break;
    case 0x0002: --cursor_level_; break;
    case 0x0003:
      r.bx = buttons_;
      r.cx = static_cast<uint16_t>(x_);
      r.dx = static_cast<uint16_t>(y_);
      break;
    case 0x0004:
      x_ = as_signed(r.cx);
      y_ = as_signed(r.dx);
      Clamp();
      break;
    case 0x0007:
    case 0x0008: {
      int lo = as_signed(r.cx), hi = as_signed(r.dx);
      // std::clamp needs lo <= hi, so CX=500, DX=100 becomes the range 100..500.
      if (lo > hi) std::swap(lo, hi);
      if (r.ax == 7) {
        x_min_ = lo, x_max_ = hi;
      } else {
        y_min_ = lo, y_max_ = hi;
      }
      // A position outside the new range moves to its nearest edge at once.
      Clamp();
      break;
    }
    default: break;
  }
}

void MouseDriver::Describe(inspect::Snapshot& snapshot) const {
  snapshot.mouse = {installed_, in_use_, x_, y_, x_min_, x_max_, y_min_, y_max_, buttons_, cursor_level_ >= 0};
}

}  // namespace pc
