// The mouse-steered flight camera of ring and cloud: a view window in world space (centre
// Position, edges Right and Up) with the eye EyeDistance behind it, the projection of a point
// through the eye onto that window, and the steering in which the buttons set the speed and
// the mouse rolls and pitches the view. Each program sets its own constants.
#pragma once

#include <cstdint>

#include "modules/vectors/vectors.h"
#include "platform/runtime.h"

namespace flight {

// The steering, as both programs' help gives it.
inline constexpr const char* kKeys =
    "the mouse rolls and pitches the view, the left button speeds up forward, the right one "
    "backward, with none the flight comes to rest; any key ends";

using vectors::Real;
using vectors::RealVector3;

extern RealVector3 Position;   // centre of the view window
extern RealVector3 Direction;  // viewing and flight direction
extern RealVector3 Right;      // horizontal window edge, length ViewWidth
extern RealVector3 Up;         // vertical window edge, length ViewHeight; points down the screen
extern RealVector3 Corner;     // Position - Right / 2 - Up / 2: screen column 0, row 0
extern RealVector3 Eye;
// Speed in whole tenths of a unit per frame: steps of 0.1 held in binary floating point would
// never add up to 0 again, and the camera would keep creeping after the buttons are released.
extern int16_t SpeedTenths;
extern Real ViewWidth;
extern Real ViewHeight;
extern Real EyeDistance;
extern Real RollAngle, PitchAngle;
extern int16_t MouseX, MouseY;
extern bool LeftButton, RightButton;
extern int16_t LastMouseX, LastMouseY;
extern bool Quit;

// Distance moved along Direction per frame.
inline Real Speed() { return SpeedTenths / Real{10}; }

// Mouse detection (software reset, then reset); without a mouse, "Maus?" and false. With one:
// the mouse confined to 0..200 on both axes and put at 100, 100, and the camera at its start
// values (ResetCamera).
bool StartMouse();
// The camera's start values (speed 0, angles 0, the mouse at 100, 100, ViewWidth 10): the
// programs then set their own Position, Direction and EyeDistance.
void ResetCamera();
// Once, after the program's set-up: the window edges from Direction.
void SetupCamera();
// Every frame, before projecting: Corner and Eye; Direction normalised.
void PlaceViewWindow();

struct WindowPoint {
  RealVector3 q;  // from the eye to the point
  Real u = 0;     // along Right, 0..1 on the window
  Real v = 0;     // along Up, 0..1 on the window
  Real t = 0;     // fraction of q at which the ray meets the window plane; < 1 beyond it
};
// Screen positions are u * kScreenColumns and v * kScreenRows.
constexpr Real kScreenColumns = 319;
constexpr Real kScreenRows = 199;
// Beyond this many pixels off the screen a position no longer fits the line drawing's 16-bit
// differences and doubled steps.
constexpr Real kFarOffScreen = 8000;

// The ray from the eye through p solved against the window plane, from the camera as it
// stands (w.q is set in any case). False when the solution does not exist (a zero divisor),
// is not finite, or lies so far off the screen that its screen position would not survive the
// line drawing: such a point is not visible.
bool ToWindow(const RealVector3& p, WindowPoint& w);
// q . Direction > 0, decided as |q - Direction|^2 < |q + Direction|^2.
inline bool IsAhead(const RealVector3& q) {
  auto squared = [](Real x, Real y, Real z) { return x * x + y * y + z * z; };
  return squared(q.x - Direction.x, q.y - Direction.y, q.z - Direction.z) <
         squared(q.x + Direction.x, q.y + Direction.y, q.z + Direction.z);
}

// What ToWindowEach gives for one point: u, v, t and scaled are those of ToWindow where the
// point is visible, and undefined elsewhere.
struct Projected {
  Real u, v, t;
  Real scaled;   // the caller's scale / t
  bool visible;  // ToWindow's answer
  bool ahead;    // IsAhead(q)
};
// ToWindow and IsAhead for each of points[0 .. count - 1], into out[0 .. count - 1].
void ToWindowEach(int count, const RealVector3* points, Real scale, Projected* out);

// Faster equivalents that may stand in for the plain procedures above (flight_fast.cpp): each
// gives the same bits. An empty entry leaves the plain procedure to run.
struct FastPaths {
  void (*to_window_each)(int count, const RealVector3* points, Real scale, Projected* out) = nullptr;
};
extern FastPaths Fast;
FastPaths FastEquivalents();
// Installs FastEquivalents(), nothing under --plain.
void StartUp();

// Every frame, after drawing: any key sets Quit (the frame's steering still applies); the
// buttons change the speed by 0.1 up to speed_limit either way; sideways mouse motion rolls,
// forward and backward motion pitches, 0.002 radians a unit.
void SteerCamera(int16_t speed_limit);

}  // namespace flight
