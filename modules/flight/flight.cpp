/*
 * Flies a mouse-steered camera through world space and projects points onto its view window, with
 * the camera held in the namespace's globals. Set-up runs once: StartMouse, then the program's own
 * Position, Direction and EyeDistance, then SetupCamera. In each frame PlaceViewWindow derives
 * Corner and Eye, the projection reads them, and SteerCamera afterwards moves and turns the
 * camera, which leaves Corner and Eye out of date until PlaceViewWindow runs again.
 */
#include "modules/flight/flight.h"

#include <cmath>

#include "modules/keys/keys.h"
#include "modules/mouse/mouse.h"
#include "platform/runtime.h"
#include "platform/settings.h"

namespace flight {

using vectors::RealCross;
using vectors::RealNormalize;

RealVector3 Position;
RealVector3 Direction;
RealVector3 Right;
RealVector3 Up;
RealVector3 Corner;
RealVector3 Eye;
int16_t SpeedTenths;
Real ViewWidth;
Real ViewHeight;
Real EyeDistance;
Real RollAngle, PitchAngle;
int16_t MouseX, MouseY;
bool LeftButton, RightButton;
int16_t LastMouseX, LastMouseY;
bool Quit;

namespace {
RealVector3 Scaled(const RealVector3& a, Real k) { return {a.x * k, a.y * k, a.z * k}; }
RealVector3 Sum(const RealVector3& a, const RealVector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
RealVector3 Difference(const RealVector3& a, const RealVector3& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}

// a and b turned by angle in their common plane, a toward b: a := a cos + b sin,
// b := b cos - (old a) sin.
void Turn(RealVector3& a, RealVector3& b, Real angle) {
  // The second line needs a as it was before the turn. Lengths survive only if a and b are
  // perpendicular unit vectors, so callers normalise both first.
  const RealVector3 old_a = a;
  a = Sum(Scaled(a, std::cos(angle)), Scaled(b, std::sin(angle)));
  b = Difference(Scaled(b, std::cos(angle)), Scaled(old_a, std::sin(angle)));
}

// The mouse is put back to the middle before it can reach the edge of its 0..200 range.
int16_t Recentred(int16_t m) { return m < 50 || m > 150 ? int16_t{100} : m; }
}  // namespace

bool StartMouse() {
  bool found = mouse::MouseSoftReset();
  if (found) found = mouse::MouseReset();
  if (!found) {
    rt::WriteLn("Maus?");
    return false;
  }
  ResetCamera();
  mouse::MouseSetRange(0, 0, 200, 200);
  mouse::MouseMoveTo(100, 100);
  LastMouseX = 100;
  LastMouseY = 100;
  return true;
}

// EyeDistance is left as it was, and Direction becomes zero, so both must be set before the camera
// is used.
void ResetCamera() {
  Position = Direction = Right = Up = Corner = Eye = {};
  SpeedTenths = 0;
  ViewWidth = 10;
  ViewHeight = ViewWidth * 0.75;
  RollAngle = PitchAngle = 0;
  MouseX = MouseY = 0;
  LeftButton = RightButton = false;
  LastMouseX = LastMouseY = 100;
  Quit = false;
}

void SetupCamera() {
  // Perpendicular to Direction and level (z = 0): Direction (0, 1, 0) gives (1, 0, 0). Direction
  // needs an x or y part, or this is a zero vector.
  Right = {Direction.y, -Direction.x, 0};
  RealCross(Right, Direction, Up);
  RealNormalize(Right);
  Right = Scaled(Right, ViewWidth);
  RealNormalize(Up);
  // Equals ViewHeight only while that is three quarters of ViewWidth, as 7.5 is of 10; SteerCamera
  // rescales Up by ViewHeight.
  Up = Scaled(Up, ViewWidth * 3 / 4);
}

void PlaceViewWindow() {
  Corner = Difference(Difference(Position, Scaled(Right, 0.5)), Scaled(Up, 0.5));
  RealNormalize(Direction);
  Eye = Difference(Position, Scaled(Direction, EyeDistance));
}

bool ToWindow(const RealVector3& p, WindowPoint& w) {
  const RealVector3 q = Difference(p, Eye);
  const RealVector3 nR = Scaled(Right, -1), nU = Scaled(Up, -1);
  const RealVector3 c = Difference(Corner, Eye);
  w.q = q;
  // Eye + t q = Corner + u Right + v Up, with the x equation eliminated.
  const Real X1 = q.z * nR.x - q.x * nR.z, X2 = q.y * nR.x - q.x * nR.y;
  // What remains is u X2 + v Y1 = W1 and u X1 + v Y2 = W2, solved below by Cramer's rule.
  // ProjectChunk repeats these operations in the same order to get the same bits, so a change here
  // must be made there too.
  const Real Y1 = q.y * nU.x - q.x * nU.y, Y2 = q.z * nU.x - q.x * nU.z;
  const Real W1 = q.y * c.x - q.x * c.y, W2 = q.z * c.x - q.x * c.z;
  const Real v_divisor = X1 * Y1 - X2 * Y2, u_divisor = Y2 * X2 - Y1 * X1;
  if (v_divisor == 0 || u_divisor == 0 || q.x == 0) return false;
  w.v = (X1 * W1 - X2 * W2) / v_divisor;
  w.u = (Y2 * W1 - Y1 * W2) / u_divisor;
  // Comparisons with NaN fail, so a result that is not a number is refused too.
  if (!(std::fabs(w.u * kScreenColumns) <= kFarOffScreen && std::fabs(w.v * kScreenRows) <= kFarOffScreen))
    return false;
  // t comes from the x equation, hence the refusal of q.x == 0 above. A point twice as far along
  // the ray as the window has t = 0.5; one behind the eye has a negative t and can still be
  // visible, which is why IsAhead is reported separately.
  w.t = (Corner.x + w.u * Right.x + w.v * Up.x - Eye.x) / q.x;
  return std::isfinite(w.t);
}

void ToWindowEach(int count, const RealVector3* points, Real scale, Projected* out) {
  // A faster equivalent may stand in (flight_fast.cpp).
  if (Fast.to_window_each) return Fast.to_window_each(count, points, scale, out);
  for (int k = 0; k < count; ++k) {
    WindowPoint w;
    const bool visible = ToWindow(points[k], w);
    out[k] = {w.u, w.v, w.t, scale / w.t, visible, IsAhead(w.q)};
  }
}

FastPaths Fast;

void StartUp() { Fast = pc::FastPathsUnlessPlain(FastEquivalents()); }

void SteerCamera(int16_t speed_limit) {
  // ReadKey waits for a key, so it is called only once one is there; it also empties the keyboard
  // buffer.
  if (keys::KeyPressed()) {
    uint8_t scan;
    keys::ReadKey(scan);
    Quit = true;
  }
  mouse::MouseState(MouseX, MouseY, LeftButton, RightButton);

  const int limit = speed_limit * 10;
  // Both tests run in each frame, so a button held against the motion brakes doubly: from -30 the
  // left button gives -29 here and -28 below.
  if (LeftButton) {
    if (SpeedTenths < limit) ++SpeedTenths;
  } else if (SpeedTenths > 0) {
    --SpeedTenths;
  }
  if (RightButton) {
    if (SpeedTenths > -limit) --SpeedTenths;
  } else if (SpeedTenths < 0) {
    ++SpeedTenths;
  }
  Position = Sum(Position, Scaled(Direction, Speed()));

  if (MouseX != LastMouseX) {  // sideways: roll about Direction
    RollAngle = (LastMouseX - MouseX) * 0.002;
    // Right and Up carry the window's lengths, which Turn would mix into each other; they are
    // turned as unit vectors and then stretched again.
    RealNormalize(Right);
    RealNormalize(Up);
    Turn(Up, Right, RollAngle);
    Right = Scaled(Right, ViewWidth);
    Up = Scaled(Up, ViewHeight);
    MouseX = Recentred(MouseX);
  }
  if (MouseY != LastMouseY) {  // forward and back: pitch Direction toward Up
    PitchAngle = (LastMouseY - MouseY) * 0.002;
    RealNormalize(Up);
    RealNormalize(Direction);
    Turn(Direction, Up, PitchAngle);
    Up = Scaled(Up, ViewHeight);
    MouseY = Recentred(MouseY);
  }
  // The pointer and the Last values take the same recentred position, so a jump from 151 to 100 is
  // not read as motion in the next frame.
  mouse::MouseMoveTo(MouseX, MouseY);
  LastMouseX = MouseX;
  LastMouseY = MouseY;
  RealNormalize(Direction);
}

}  // namespace flight
