// The mouse-steered flight camera of ring and cloud: a view window in world space (centre
// Position, edges Right and Up) with the eye EyeDistance behind it, the projection of a point
// through the eye onto that window, and the steering in which the buttons set the speed and
// the mouse rolls and pitches the view. Each program sets its own constants.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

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

// What Projection::ToWindowEach gives for one point.
struct Projected {
  Real u, v, t;
  Real scaled;   // the caller's scale / t
  bool visible;  // ToWindow's answer
  bool ahead;    // IsAhead(q)
};

namespace detail {
// Two doubles worked by one instruction (SSE2 on x86-64), each lane rounded as a lone double
// would be; and the lanes' comparison results, all ones or zero.
typedef double Pair __attribute__((vector_size(16)));
typedef int64_t PairMask __attribute__((vector_size(16)));
inline Pair Both(Real r) { return Pair{r, r}; }
inline Pair Abs(Pair p) { return (Pair)((PairMask)p & PairMask{INT64_MAX, INT64_MAX}); }
}  // namespace detail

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

  // A frame's points at(0) .. at(count - 1) at once, into out[0 .. count - 1]: ToWindow's u, v,
  // t and answer, IsAhead of q, and scale / t. The same operations on the same operands as
  // ToWindow, IsAhead and the division point by point, two points to an instruction and no
  // branch on a point: every point is solved, and what ToWindow would refuse only marked.
  template <class At>
  void ToWindowEach(int count, At&& at, Real scale, Projected* out) const {
    using detail::Abs;
    using detail::Both;
    using detail::Pair;
    using detail::PairMask;
    // In two passes over a chunk, u and v and then t: a pass that waits on one division at a
    // time leaves the processor free to start the next points' meanwhile.
    constexpr int kChunk = 64, kPairs = kChunk / 2;
    for (int first = 0; first < count; first += kChunk) {
      const int n = std::min(kChunk, count - first);
      Pair us[kPairs], vs[kPairs], qxs[kPairs];
      PairMask solved[kPairs], ahead[kPairs];
      for (int k = 0; k < n; k += 2) {
        const RealVector3& a = at(first + k);
        const RealVector3& b = at(first + (k + 1 < n ? k + 1 : k));
        const Pair qx = Pair{a.x, b.x} - Both(eye_.x), qy = Pair{a.y, b.y} - Both(eye_.y),
                   qz = Pair{a.z, b.z} - Both(eye_.z);
        const Pair X1 = qz * Both(minus_right_.x) - qx * Both(minus_right_.z);
        const Pair X2 = qy * Both(minus_right_.x) - qx * Both(minus_right_.y);
        const Pair Y1 = qy * Both(minus_up_.x) - qx * Both(minus_up_.y);
        const Pair Y2 = qz * Both(minus_up_.x) - qx * Both(minus_up_.z);
        const Pair W1 = qy * Both(corner_.x) - qx * Both(corner_.y);
        const Pair W2 = qz * Both(corner_.x) - qx * Both(corner_.z);
        const Pair v_divisor = X1 * Y1 - X2 * Y2, u_divisor = Y2 * X2 - Y1 * X1;
        const Pair zero = Both(0);
        vs[k / 2] = (X1 * W1 - X2 * W2) / v_divisor;
        us[k / 2] = (Y2 * W1 - Y1 * W2) / u_divisor;
        qxs[k / 2] = qx;
        solved[k / 2] = (v_divisor != zero) & (u_divisor != zero) & (qx != zero);
        const Pair dx = Both(direction_.x), dy = Both(direction_.y), dz = Both(direction_.z);
        const Pair mx = qx - dx, my = qy - dy, mz = qz - dz, px = qx + dx, py = qy + dy, pz = qz + dz;
        ahead[k / 2] = mx * mx + my * my + mz * mz < px * px + py * py + pz * pz;
      }
      for (int k = 0; k < n; k += 2) {
        const Pair u = us[k / 2], v = vs[k / 2];
        const Pair t = (Both(corner_x_) + u * Both(right_x_) + v * Both(up_x_) - Both(eye_.x)) / qxs[k / 2];
        const Pair scaled = Both(scale) / t;
        const Pair far = Both(kFarOffScreen);
        const PairMask visible = solved[k / 2] & (Abs(u * Both(kScreenColumns)) <= far) &
                                 (Abs(v * Both(kScreenRows)) <= far) &
                                 (Abs(t) <= Both(std::numeric_limits<Real>::max()));  // finite
        for (int lane = 0; lane < 2 && k + lane < n; ++lane) {
          out[first + k + lane] = {u[lane], v[lane], t[lane], scaled[lane], visible[lane] != 0, ahead[k / 2][lane] != 0};
        }
      }
    }
  }

 private:
  // Beyond this many pixels off the screen a position no longer fits the line drawing's 16-bit
  // differences and doubled steps.
  static constexpr Real kFarOffScreen = 8000;

  RealVector3 eye_, minus_right_, minus_up_;
  RealVector3 corner_;  // from the eye
  Real corner_x_, right_x_, up_x_;
  RealVector3 direction_;  // for IsAhead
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
