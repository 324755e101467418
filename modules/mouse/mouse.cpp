/*
 * Wraps the mouse driver's interrupt 33h: each function fills a register set, Call puts the
 * function number in AX, and results come back in the same registers.
 */
#include "modules/mouse/mouse.h"

#include "platform/pc.h"

namespace mouse {

namespace {
uint16_t Call(uint16_t function, pc::Registers& r) {
  r.ax = function;
  pc::Interrupt(0x33, r);
  return r.ax;
}
uint16_t U(int16_t v) { return static_cast<uint16_t>(v); }
}  // namespace

bool MouseReset() {
  pc::Registers r{};
  return (Call(0x0000, r) & 1) != 0;
}

bool MouseSoftReset() {
  pc::Registers r{};
  uint16_t status = Call(0x0021, r);
  // Anything but 0xFFFF means the software reset was not accepted, so the full reset decides
  // whether a mouse exists, and the pointer is then hidden.
  if (status != 0xFFFF) {
    status = Call(0x0000, r);
    pc::Registers hide{};
    Call(0x0002, hide);
  }
  // 0xFFFF + 1 wraps to 0, 0 + 1 is 1: the xor turns these into true and false.
  return (static_cast<uint8_t>(status + 1) ^ 1) != 0;
}

void MouseState(int16_t& x, int16_t& y, bool& left, bool& right) {
  pc::Registers r{};
  Call(0x0003, r);
  x = static_cast<int16_t>(r.cx);
  y = static_cast<int16_t>(r.dx);
  left = (r.bx & 1) != 0;
  right = (r.bx & 2) != 0;
}

void MouseMoveTo(int16_t x, int16_t y) {
  pc::Registers r{};
  r.cx = U(x);
  r.dx = U(y);
  Call(0x0004, r);
}

void MouseSetRange(int16_t xmin, int16_t ymin, int16_t xmax, int16_t ymax) {
  pc::Registers r{};
  r.cx = U(xmin);
  r.dx = U(xmax);
  Call(0x0007, r);
  // The interrupt may have changed r, so the vertical call starts from cleared registers.
  r = {};
  r.cx = U(ymin);
  r.dx = U(ymax);
  Call(0x0008, r);
}

}  // namespace mouse
