// ProjectRing with the frame's 400 points projected at once (flight::ToWindowEach) and the
// SSE unit's conversions to whole numbers.
//
// Why it gives the same results: ToWindowEach gives each point ToWindow's verdict, IsAhead of
// q and, where visible, ToWindow's u, v and t and 1 / t (scale 1), bit for bit; the far test
// is the plain one, made after the projection instead of before, which changes nothing since
// projecting writes nothing. rt::RoundReal and rt::TruncReal are rt::Round and rt::Trunc of a
// double (a double converts to long double exactly); a visible point's u * 319 and v * 199 lie
// within 8000, and a shade's (1 / t - 1) * 2 beyond the plain conversion's range falls back to
// rt::Trunc itself.
#include <array>
#include <cmath>

#include "modules/flight/flight.h"
#include "platform/runtime.h"
#include "programs/ring/ring.h"

namespace ring {

namespace {
void ProjectRingAtOnce() {
  const vectors::RealVector3& eye = flight::Eye;
  std::array<flight::Projected, kPoints> seen;
  flight::ToWindowEach(kPoints, RingPoints.data(), 1, seen.data());
  for (int n = 0; n < kPoints; ++n) {
    const vectors::RealVector3& p = RingPoints[n];
    if (!(std::fabs(eye.x - p.x) < kFarLimit && std::fabs(eye.y - p.y) < kFarLimit &&
          std::fabs(eye.z - p.z) < kFarLimit)) {
      ScreenX[n] = ScreenY[n] = 0;
      continue;
    }
    const flight::Projected& w = seen[n];
    if (w.visible && w.ahead && w.t < 1) {
      ScreenX[n] = static_cast<int16_t>(rt::RoundReal(w.u * flight::kScreenColumns));
      ScreenY[n] = static_cast<int16_t>(rt::RoundReal(w.v * flight::kScreenRows));
      Shade[n] = static_cast<uint8_t>(63 - rt::TruncReal((w.scaled - 1) * 2));
    } else {
      ScreenX[n] = ScreenY[n] = kNotDrawable;
    }
  }
}
}  // namespace

FastPaths FastEquivalents() { return {ProjectRingAtOnce}; }

}  // namespace ring
