// The frame cycle: compose a picture on the hidden page, wait for input, apply it, flip.
#include <cmath>
#include <numbers>

#include "modules/keys/keys.h"
#include "modules/mouse/mouse.h"
#include "modules/vga/vga.h"
#include "platform/runtime.h"
#include "programs/maze/maze.h"

namespace maze {

namespace {
constexpr long double kPi = std::numbers::pi_v<long double>;
constexpr long double kTwoPi = 2 * kPi;

void ApplyKey(uint8_t c, uint8_t scan) {
  if (c == 27) Quit = true;
  if (c == 13) {
    TexturedWalls = !TexturedWalls;
    TexturedFloor = !TexturedFloor;
    FisheyeCorrection = !FisheyeCorrection;
  }
  if (scan == 77) {
    Heading = static_cast<rt::Real>(Heading - static_cast<long double>(TurnStep));
    if (Heading < 0) Heading = static_cast<rt::Real>(Heading + kTwoPi);
  }
  if (scan == 75) {
    Heading = static_cast<rt::Real>(Heading + static_cast<long double>(TurnStep));
    if (Heading > kTwoPi) Heading = static_cast<rt::Real>(Heading - kTwoPi);
  }
  // The keyboard steps ignore the walls.
  if (scan == 72) {
    CameraX = CameraX + std::cos(Heading) * 0.1L;
    CameraY = CameraY + std::sin(Heading) * 0.1L;
  }
  if (scan == 80) {
    CameraX = CameraX - std::cos(Heading) * 0.1L;
    CameraY = CameraY - std::sin(Heading) * 0.1L;
  }
}

void ApplyMouse() {
  // Between frames the position stays in 360..720; the range 0..1079 leaves room for 359 units
  // either way during one wait.
  if (MouseX < 360) MouseX = static_cast<int16_t>(MouseX + 360);
  if (MouseX > 720) MouseX = static_cast<int16_t>(MouseX - 360);
  mouse::MouseMoveTo(MouseX, MouseHomeY);
  LastMouseX = MouseX;
  // One unit is one degree, absolutely: arrow-key turns are replaced here.
  Heading = static_cast<rt::Real>((720 - MouseX) * 1.0L * kPi / 180 + 0.001L);
  if (LeftButton) {
    const float h = static_cast<float>(Heading);
    const rt::Real x = CameraX + static_cast<long double>(FastCos(h)) * 0.07L;
    const rt::Real y = CameraY + static_cast<long double>(FastSin(h)) * 0.07L;
    // No sliding along a wall: the step is taken whole or not at all.
    if (Cell(rt::Trunc(x), rt::Trunc(y)) == 0) {
      CameraX = x;
      CameraY = y;
    }
  }
}
}  // namespace

void MazeFrame() {
  vga::SetBank(static_cast<uint8_t>(vga::HiddenPage - 1));
  DrawView();

  // Only a key, the left button or a sideways movement ends the wait.
  do {
    if (MousePresent) mouse::MouseState(MouseX, MouseY, LeftButton, RightButton);
  } while (!keys::KeyPressed() && !LeftButton && MouseX == LastMouseX);

  if (keys::KeyPressed()) {
    // ReadKey also drops the keys typed ahead.
    uint8_t scan = 0;
    const uint8_t c = keys::ReadKey(scan);
    ApplyKey(c, scan);
  } else if (MousePresent) {
    ApplyMouse();
  }

  // The flip comes after the input: what an input brings on screen was composed before it.
  vga::FlipPage();
  vga::SetBank(static_cast<uint8_t>(vga::HiddenPage - 1));
  // While the button is held or the mouse moves the wait above does not block, and the walk
  // was paced only by how fast the machine drew: one vertical refresh per frame stands in.
  vga::WaitRetrace();
}

void Main() {
  SetUp();
  do {
    MazeFrame();
  } while (!Quit);
  vga::SetTextMode();
}

}  // namespace maze
