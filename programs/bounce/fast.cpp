// RenderFrame and ArcCos with what stays the same from one pixel, or one frame, to the next
// worked out once.
//
// RenderFrame: the camera stays where it is for the whole recording and only the ball moves,
// so what each pixel's ray sees of the floor (where it meets it, its light before the shadow,
// the colour of its square, its distance) is kept from one frame to the next while the camera,
// the floor and the light are the same bits; only the shadow, which depends on the ball, is
// tested anew. The ray's origin in the ball's frame, and its O' . O' - BallRadius^2, are the
// same for every ray of a frame and worked out once; a round ball's D / BallScale is D itself
// (a division by 1 gives its dividend, bit for bit). Every other value is formed by TracePixel's
// operations in TracePixel's order, so each pixel gets TracePixel's colour, written by the same
// PutPixel in the same order, with the same key test after each row.
//
// ArcCos: every search walks the same few angles, so each angle it can reach is kept with its
// cosine in a tree the first time a search passes it, and a search is comparisons alone. The
// angles are formed by the same additions and subtractions in the same order as in the step
// search, so they and their cosines are the same bits, and so is the answer. Past a size that
// no scene here needs, the tree stops growing and the walk goes on working out its cosines.
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "modules/keys/keys.h"
#include "modules/vga/vga.h"
#include "programs/bounce/bounce.h"

namespace bounce {

namespace {
using vectors::RealDot;

constexpr Real kPi = std::numbers::pi;
constexpr Real kNoHit = 100000;

RealVector3 Plus(const RealVector3& a, const RealVector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
RealVector3 Minus(const RealVector3& a, const RealVector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
RealVector3 Times(Real s, const RealVector3& a) { return {s * a.x, s * a.y, s * a.z}; }
RealVector3 Over(const RealVector3& a, const RealVector3& b) { return {a.x / b.x, a.y / b.y, a.z / b.z}; }
Real Length(const RealVector3& a) { return std::sqrt(RealDot(a, a)); }
Real Clamp01(Real v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

// What a ray sees of the floor, apart from the ball's shadow.
struct FloorSight {
  bool seen = false;
  RealVector3 f;       // where the ray meets the floor
  Real light = 0;      // before the shadow
  bool other = false;  // the other colour of the squares
  Real dist = kNoHit;  // from the ray's origin
};

FloorSight SightOfFloor(const RealVector3& o, const RealVector3& d) {
  FloorSight s;
  if (d.z == 0) return s;
  const Real t = (FloorHeight - o.z) / d.z;
  if (!(t > 0)) return s;
  s.seen = true;
  s.f = {o.x + t * d.x, o.y + t * d.y, FloorHeight};
  const Real dist = Length(Minus(LightPosition, s.f));
  s.light = 40 / (dist * dist);
  const bool a = rt::Trunc(2 * s.f.y + 1000) % 2 == 0;
  const bool b = rt::Trunc(2 * s.f.x + 1000) % 2 == 0;
  s.other = a != b;
  s.dist = Length(Minus(s.f, o));
  return s;
}

uint8_t FloorColour(const FloorSight& s) {
  Real intensity = s.light;
  if (InShadow(s.f)) intensity = intensity * ContactShade(s.f);
  intensity = Clamp01(intensity);
  const auto colour = static_cast<uint8_t>(rt::Round(63 * intensity) + 128);
  // The squares alternate every few pixels: no branch.
  return static_cast<uint8_t>(colour + 64 * s.other);
}

// The origin of a frame's rays in the ball's frame.
struct BallFrameOrigin {
  explicit BallFrameOrigin(const RealVector3& o)
      : ob(Over(Minus(o, BallCentre), BallScale)),
        oo_r2(RealDot(ob, ob) - BallRadius * BallRadius),
        unstretched(BallScale.x == 1 && BallScale.y == 1 && BallScale.z == 1) {}
  RealVector3 ob;
  Real oo_r2;
  bool unstretched;
};

// The ball as a ray sees it: its colour, and its distance (kNoHit when missed).
uint8_t SightOfBall(const BallFrameOrigin& origin, const RealVector3& d, Real& ball_dist) {
  ball_dist = kNoHit;
  const RealVector3& ob = origin.ob;
  const RealVector3 db = origin.unstretched ? d : Over(d, BallScale);
  const Real dd = RealDot(db, db);
  const Real b = 2 * RealDot(db, ob) / dd;
  const Real c = origin.oo_r2 / dd;
  const Real disc = (b / 2) * (b / 2) - c;
  if (disc <= 0) return 0;
  const Real t1 = -b / 2 + std::sqrt(disc);
  const Real t2 = -b / 2 - std::sqrt(disc);
  if (!(t1 > 0 || t2 > 0)) return 0;
  const RealVector3 h1 = Plus(ob, Times(t1, db));
  const RealVector3 h2 = Plus(ob, Times(t2, db));
  RealVector3 h;
  if (t1 > 0 && t2 > 0) {
    const RealVector3 to1 = Minus(h1, ob), to2 = Minus(h2, ob);
    h = RealDot(to2, to2) <= RealDot(to1, to1) ? h2 : h1;
  } else {
    h = t1 > 0 ? h1 : h2;
  }
  const uint8_t colour = BallColour(h);
  ball_dist = Length(Minus(h, ob));
  return colour;
}

// The floor's sights of every pixel, and the camera, floor and light they were made for.
class FloorSights {
 public:
  bool Current() const {
    return valid_ && Same(eye_, Eye) && Same(corner_, Corner) && Same(right_, Right) && Same(up_, Up) &&
           Same(light_, LightPosition) && std::memcmp(&floor_, &FloorHeight, sizeof floor_) == 0;
  }
  void Keep() {
    eye_ = Eye, corner_ = Corner, right_ = Right, up_ = Up, light_ = LightPosition, floor_ = FloorHeight;
    valid_ = true;
  }
  void Forget() { valid_ = false; }
  FloorSight& operator[](int pixel) { return sights_[static_cast<size_t>(pixel)]; }

 private:
  static bool Same(const RealVector3& a, const RealVector3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
  bool valid_ = false;
  RealVector3 eye_, corner_, right_, up_, light_;
  Real floor_ = 0;
  std::vector<FloorSight> sights_ = std::vector<FloorSight>(320 * 200);
};

void RenderFrameKeepingTheFloor() {
  BallCentre = {0, 0, BallHeight};
  PlaceCamera();
  static FloorSights floor;
  const BallFrameOrigin origin(Eye);
  const bool known = floor.Current();
  // Until the frame is finished the sights are only partly the new camera's.
  floor.Forget();
  for (int y = 0; y <= 199; ++y) {
    for (int x = 0; x <= 319; ++x) {
      const RealVector3 d = Minus(Plus(Plus(Corner, Times(x / Real{319}, Right)), Times(y / Real{199}, Up)), Eye);
      Real ball_dist;
      const uint8_t ball_colour = SightOfBall(origin, d, ball_dist);
      FloorSight& sight = floor[y * 320 + x];
      if (!known) sight = SightOfFloor(Eye, d);
      const uint8_t floor_colour = sight.seen ? FloorColour(sight) : 0;
      vga::PutPixel(static_cast<uint16_t>(x), static_cast<uint16_t>(y),
                    sight.dist <= ball_dist ? floor_colour : ball_colour);
    }
    if (keys::KeyPressed()) LeaveRendering();
  }
  floor.Keep();
}

class StepSearchTree {
 public:
  StepSearchTree() {
    Real step = kPi / 2;
    for (Real& s : steps_) s = step = step / 4;
    nodes_.reserve(4096);
    Add(-kPi / 2 + steps_[0]);
  }
  Real Find(Real x) {
    int32_t n = 0;  // the node of `at`, or -1 past the tree's end
    Node at = nodes_[0];
    int phase = 0;  // even: stepping up, odd: stepping down
    for (;;) {
      // Which way a search goes is as random as x: the step is chosen without a branch.
      const bool up = phase % 2 == 0;
      const bool leave = (up & (x <= at.cosine)) | (!up & (x >= at.cosine));
      if (phase == kPhases - 1 && leave) return at.angle;
      const int next_phase = phase + leave;
      int32_t next = n < 0 ? -1 : nodes_[static_cast<size_t>(n)].next[leave];
      if (next < 0) {
        const Real step = steps_[static_cast<size_t>(next_phase)];
        const Real angle = next_phase % 2 == 0 ? at.angle + step : at.angle - step;
        if (n >= 0 && nodes_.size() < kMaxNodes) {
          next = Add(angle);
          nodes_[static_cast<size_t>(n)].next[leave] = next;
        } else {
          at = {angle, std::cos(angle)};
        }
      }
      if (next >= 0) at = nodes_[static_cast<size_t>(next)];
      n = next;
      phase = next_phase;
    }
  }

 private:
  static constexpr int kPhases = 8;
  static constexpr size_t kMaxNodes = size_t{1} << 20;
  struct Node {
    Real angle, cosine;
    int32_t next[2] = {-1, -1};  // the next step within the phase, and the next phase's first
  };
  int32_t Add(Real angle) {
    nodes_.push_back({angle, std::cos(angle)});
    return static_cast<int32_t>(nodes_.size() - 1);
  }
  std::array<Real, kPhases> steps_;
  std::vector<Node> nodes_;
};

Real ArcCosFromTheTree(Real x) {
  static StepSearchTree tree;
  return tree.Find(x);
}
}  // namespace

FastPaths FastEquivalents() { return {RenderFrameKeepingTheFloor, ArcCosFromTheTree}; }

}  // namespace bounce
