// The ray tracer: one ray per pixel from a fixed camera against a stretched ball and the floor
// plane z = FloorHeight, lit by one point light. Every formula keeps the order in which it is
// written here: some pixels sit on a rounding edge.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "modules/keys/keys.h"
#include "modules/vga/vga.h"
#include "programs/bounce/bounce.h"

namespace bounce {

RealVector3 LightPosition;
RealVector3 Position;
RealVector3 Direction;
Real EyeDistance;
Real ViewWidth;
Real ViewAspect;
Real BallRadius;
Real BallHeight;
RealVector3 BallCentre;
RealVector3 BallScale;
Real FloorHeight;
RealVector3 Right, Up, Corner, Eye;

using vectors::RealDot;

namespace {
constexpr Real kPi = std::numbers::pi;
constexpr Real kNoHit = 100000;

RealVector3 Plus(const RealVector3& a, const RealVector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
RealVector3 Minus(const RealVector3& a, const RealVector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
RealVector3 Times(Real s, const RealVector3& a) { return {s * a.x, s * a.y, s * a.z}; }
RealVector3 Over(const RealVector3& a, const RealVector3& b) { return {a.x / b.x, a.y / b.y, a.z / b.z}; }
Real Length(const RealVector3& a) { return std::sqrt(RealDot(a, a)); }
Real Clamp01(Real v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

// The two parameters t1 >= t2 where O + t * D meets the sphere of BallRadius about the
// origin; false when disc <= 0.
bool SphereRoots(const RealVector3& o, const RealVector3& d, Real* t1, Real* t2) {
  const Real b = 2 * RealDot(d, o) / RealDot(d, d);
  const Real c = (RealDot(o, o) - BallRadius * BallRadius) / RealDot(d, d);
  const Real disc = (b / 2) * (b / 2) - c;
  if (disc <= 0) return false;
  *t1 = -b / 2 + std::sqrt(disc);
  *t2 = -b / 2 - std::sqrt(disc);
  return true;
}
}  // namespace

void ResetScene() {
  LightPosition = {3, -2, 4};
  Position = {1, -2, 2.5};
  Direction = {-1, 2, -0.75};
  EyeDistance = 5;
  ViewWidth = 7;
  ViewAspect = 0.7485893417;
  BallRadius = 1;
  BallHeight = 0;
  BallCentre = {0, 0, BallHeight};
  BallScale = {1, 1, 1};
  FloorHeight = -1.7;
  Right = Up = Corner = Eye = {};
}

void PlaceCamera() {
  Right = {Direction.y, -Direction.x, 0};
  vectors::RealCross(Right, Direction, Up);
  vectors::RealNormalize(Right);
  Right = Times(ViewWidth, Right);
  vectors::RealNormalize(Up);
  Up = Times(ViewWidth * ViewAspect, Up);
  if (Up.z > 0) Up = Times(-1, Up);
  Corner = Minus(Minus(Position, Times(0.5, Right)), Times(0.5, Up));
  vectors::RealNormalize(Direction);
  Eye = Minus(Position, Times(EyeDistance, Direction));
}

void RenderFrame() {
  if (Fast.render_frame) return Fast.render_frame();  // a faster equivalent may stand in (fast.cpp)
  BallCentre = {0, 0, BallHeight};
  PlaceCamera();
  for (int y = 0; y <= 199; ++y) {
    for (int x = 0; x <= 319; ++x) {
      const RealVector3 d = Minus(Plus(Plus(Corner, Times(x / Real{319}, Right)), Times(y / Real{199}, Up)), Eye);
      vga::PutPixel(static_cast<uint16_t>(x), static_cast<uint16_t>(y), TracePixel(Eye, d));
    }
    if (keys::KeyPressed()) LeaveRendering();
  }
}

uint8_t TracePixel(const RealVector3& o, const RealVector3& d) {
  Real ball_dist = kNoHit, floor_dist = kNoHit;
  uint8_t ball_colour = 0, floor_colour = 0;

  // The ball: the sphere of BallRadius in its own frame, the world shifted by BallCentre and
  // shrunk by BallScale.
  const RealVector3 ob = Over(Minus(o, BallCentre), BallScale);
  const RealVector3 db = Over(d, BallScale);
  Real t1, t2;
  if (SphereRoots(ob, db, &t1, &t2) && (t1 > 0 || t2 > 0)) {
    const RealVector3 h1 = Plus(ob, Times(t1, db));
    const RealVector3 h2 = Plus(ob, Times(t2, db));
    RealVector3 h;
    if (t1 > 0 && t2 > 0) {
      const RealVector3 to1 = Minus(h1, ob), to2 = Minus(h2, ob);
      h = RealDot(to2, to2) <= RealDot(to1, to1) ? h2 : h1;
    } else {
      h = t1 > 0 ? h1 : h2;
    }
    ball_colour = BallColour(h);
    ball_dist = Length(Minus(h, ob));
  }

  // The floor.
  if (d.z != 0) {
    const Real t = (FloorHeight - o.z) / d.z;
    if (t > 0) {
      const RealVector3 f{o.x + t * d.x, o.y + t * d.y, FloorHeight};
      const Real dist = Length(Minus(LightPosition, f));
      Real intensity = 40 / (dist * dist);
      if (InShadow(f)) intensity = intensity * ContactShade(f);
      intensity = Clamp01(intensity);
      floor_colour = static_cast<uint8_t>(rt::Round(63 * intensity) + 128);
      // Squares half a unit wide; the offset keeps the numbers positive near the ball.
      const bool a = rt::Trunc(2 * f.y + 1000) % 2 == 0;
      const bool b = rt::Trunc(2 * f.x + 1000) % 2 == 0;
      if (a != b) floor_colour = static_cast<uint8_t>(floor_colour + 64);
      floor_dist = Length(Minus(f, o));
    }
  }

  return floor_dist <= ball_dist ? floor_colour : ball_colour;
}

uint8_t BallColour(const RealVector3& h) {
  // The light's world position against the hit point in the ball's frame.
  const RealVector3 l = Minus(LightPosition, h);
  const Real dist = Length(l);
  const Real a = RealDot(h, l) / (RealDot(h, h) * RealDot(l, l));
  const Real angle = std::fabs(ArcCos(a)) / (kPi / 2);
  Real s = (1 - angle) * 6;
  s = 0.9 * s + 0.1 * (10 * s / dist);
  s = Clamp01(s);
  return static_cast<uint8_t>(rt::Round((127 * s + 80) / 2));
}

bool InShadow(const RealVector3& p) {
  // Against the unstretched sphere, whatever BallScale is.
  Real t1, t2;
  if (!SphereRoots(Minus(p, BallCentre), Minus(LightPosition, p), &t1, &t2)) return false;
  return t1 > 0.001 || t2 > 0.001;
}

Real ContactShade(const RealVector3& p) {
  const Real d = Length(Minus(p, BallCentre)) - BallRadius;
  return std::min(0.1 * d + 0.5, Real{1});
}

Real ArcCos(Real x) {
  if (x < -1 || x > 1) {
    vga::SetTextMode();
    rt::WriteLn("ArcCos-Fehler");
    pc::Exit(0);
  }
  // The search would not stop at -1 and depends on rounding at 1.
  if (x == -1) return -kPi;
  if (x == 1) return 0;
  if (Fast.arc_cos) return Fast.arc_cos(x);  // a faster equivalent may stand in (fast.cpp)
  // The cosine rises on [-pi, 0]: step up until it reaches x, then down until it falls below,
  // each time with a quarter of the step.
  Real step = kPi / 2;
  Real angle = -kPi / 2;
  for (int pass = 0; pass < 4; ++pass) {
    step = step / 4;
    do {
      angle = angle + step;
    } while (!(x <= std::cos(angle)));
    step = step / 4;
    do {
      angle = angle - step;
    } while (!(x >= std::cos(angle)));
  }
  return angle;
}

FastPaths Fast;

}  // namespace bounce
