// The mouse-steered flight camera of ring and cloud: a view window in world space (centre
// Position, edges Right and Up) with the eye EyeDistance behind it, the projection of a point
// through the eye onto that window, and the steering in which the buttons set the speed and
// the mouse rolls and pitches the view. Each program sets its own constants.
#pragma once

#include <cmath>
#include <cstdint>

#include "modules/vectors/vectors.h"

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

// The projection through the camera as it stands: what does not depend on the point is worked
// out once, so that a frame's loop over its points does only the point's own part. Inline, as
// the loops call it per point.
class Projection {
 public:
  Projection();
  // The ray from the eye through p solved against the window plane. False when the solution
  // does not exist (a zero divisor), is not finite, or lies so far off the screen that its
  // screen position would not survive the 16-bit line drawing: such a point is not visible.
  bool ToWindow(const RealVector3& p, WindowPoint& w) const {
    if (!SolveUV(p, w)) return false;
    return std::fabs(w.u * kScreenColumns) <= kFarOffScreen && std::fabs(w.v * kScreenRows) <= kFarOffScreen &&
           SolveT(w);
  }
  // ToWindow's u and v alone; false where it fails for a zero divisor. SolveT then completes
  // w with t (false where ToWindow fails for t): a caller that refuses most points by u and v
  // divides for t only where it has to.
  bool SolveUV(const RealVector3& p, WindowPoint& w) const {
    const RealVector3 q{p.x - eye_.x, p.y - eye_.y, p.z - eye_.z};
    // Eye + t q = Corner + u Right + v Up, with the x equation eliminated.
    const Real X1 = q.z * minus_right_.x - q.x * minus_right_.z, X2 = q.y * minus_right_.x - q.x * minus_right_.y;
    const Real Y1 = q.y * minus_up_.x - q.x * minus_up_.y, Y2 = q.z * minus_up_.x - q.x * minus_up_.z;
    const Real W1 = q.y * corner_.x - q.x * corner_.y, W2 = q.z * corner_.x - q.x * corner_.z;
    const Real v_divisor = X1 * Y1 - X2 * Y2, u_divisor = Y2 * X2 - Y1 * X1;
    if (v_divisor == 0 || u_divisor == 0 || q.x == 0) return false;
    w.q = q;
    w.v = (X1 * W1 - X2 * W2) / v_divisor;
    w.u = (Y2 * W1 - Y1 * W2) / u_divisor;
    return true;
  }
  bool SolveT(WindowPoint& w) const {
    w.t = (corner_x_ + w.u * right_x_ + w.v * up_x_ - eye_.x) / w.q.x;
    // Comparisons with NaN fail, so a result that is not a number is refused too.
    return std::isfinite(w.t);
  }

 private:
  // Beyond this many pixels off the screen a position no longer fits the line drawing's 16-bit
  // differences and doubled steps.
  static constexpr Real kFarOffScreen = 8000;

  RealVector3 eye_, minus_right_, minus_up_;
  RealVector3 corner_;  // from the eye
  Real corner_x_, right_x_, up_x_;
};

// One point through the camera as it stands (Projection::ToWindow).
bool ProjectToWindow(const RealVector3& p, WindowPoint& w);
// q . Direction > 0, decided as |q - Direction|^2 < |q + Direction|^2.
inline bool IsAhead(const RealVector3& q) {
  auto squared = [](Real x, Real y, Real z) { return x * x + y * y + z * z; };
  return squared(q.x - Direction.x, q.y - Direction.y, q.z - Direction.z) <
         squared(q.x + Direction.x, q.y + Direction.y, q.z + Direction.z);
}

// Every frame, after drawing: any key sets Quit (the frame's steering still applies); the
// buttons change the speed by 0.1 up to speed_limit either way; sideways mouse motion rolls,
// forward and backward motion pitches, 0.002 radians a unit.
void SteerCamera(int16_t speed_limit);

}  // namespace flight
