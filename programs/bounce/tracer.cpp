// The ray tracer: one ray per pixel from a fixed camera against a stretched ball and the floor
// plane z = FloorHeight, lit by one point light. Every formula keeps the order in which it is
// written here: some pixels sit on a rounding edge.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <vector>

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

namespace {
using vectors::RealDot;

constexpr Real kPi = std::numbers::pi;
constexpr Real kNoHit = 100000;
// Sub-samples per pixel along each axis; one ray per pixel.
constexpr int kSamples = 1;

RealVector3 Plus(const RealVector3& a, const RealVector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
RealVector3 Minus(const RealVector3& a, const RealVector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
RealVector3 Times(Real s, const RealVector3& a) { return {s * a.x, s * a.y, s * a.z}; }
RealVector3 Over(const RealVector3& a, const RealVector3& b) { return {a.x / b.x, a.y / b.y, a.z / b.z}; }
Real Length(const RealVector3& a) { return std::sqrt(RealDot(a, a)); }
Real Clamp01(Real v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

// RealDot(o, o) - BallRadius * BallRadius: the part of SphereRoots that depends on the origin
// alone, which a caller with many rays from one origin works out once.
Real OriginTerm(const RealVector3& o) { return RealDot(o, o) - BallRadius * BallRadius; }

// The two parameters t1 >= t2 where O + t * D meets the sphere of BallRadius about the
// origin, given oo_r2 = OriginTerm(o); false when disc <= 0.
bool SphereRoots(const RealVector3& o, Real oo_r2, const RealVector3& d, Real* t1, Real* t2) {
  const Real dd = RealDot(d, d);
  const Real b = 2 * RealDot(d, o) / dd;
  const Real c = oo_r2 / dd;
  const Real disc = (b / 2) * (b / 2) - c;
  if (disc <= 0) return false;
  *t1 = -b / 2 + std::sqrt(disc);
  *t2 = -b / 2 - std::sqrt(disc);
  return true;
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

// What a ray sees of the floor, apart from the ball's shadow: that depends on the ray, the
// floor and the light alone.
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
  // Squares half a unit wide; the offset keeps the numbers positive near the ball.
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

// The origin of rays in the ball's frame: the unit sphere of the frame shifted by BallCentre
// and shrunk by BallScale. The same for every ray of a frame.
struct BallFrameOrigin {
  explicit BallFrameOrigin(const RealVector3& o)
      : ob(Over(Minus(o, BallCentre), BallScale)),
        oo_r2(OriginTerm(ob)),
        unstretched(BallScale.x == 1 && BallScale.y == 1 && BallScale.z == 1) {}
  RealVector3 ob;
  Real oo_r2;
  // The falling ball is round: a division by 1 gives its dividend, bit for bit.
  bool unstretched;
};

// The ball as a ray sees it: its colour, and its distance (kNoHit when missed).
uint8_t SightOfBall(const BallFrameOrigin& origin, const RealVector3& d, Real& ball_dist) {
  ball_dist = kNoHit;
  const RealVector3& ob = origin.ob;
  const RealVector3 db = origin.unstretched ? d : Over(d, BallScale);
  Real t1, t2;
  if (!(SphereRoots(ob, origin.oo_r2, db, &t1, &t2) && (t1 > 0 || t2 > 0))) return 0;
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

uint8_t Nearer(uint8_t ball_colour, Real ball_dist, const FloorSight& floor) {
  const uint8_t floor_colour = floor.seen ? FloorColour(floor) : 0;
  return floor.dist <= ball_dist ? floor_colour : ball_colour;
}

// The camera stays where it is for the whole recording and only the ball moves: what each
// pixel's ray sees of the floor is kept from one frame to the next while the camera, the floor
// and the light are the same bits.
class FloorSights {
 public:
  // True when the sights kept are those of the camera as it stands now.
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
  std::vector<FloorSight> sights_ = std::vector<FloorSight>(320 * 200 * kSamples * kSamples);
};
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
  BallCentre = {0, 0, BallHeight};
  PlaceCamera();
  static FloorSights floor;
  const BallFrameOrigin origin(Eye);
  const bool known = floor.Current();
  // Until the frame is finished the sights are only partly the new camera's.
  floor.Forget();
  for (int y = 0; y <= 199; ++y) {
    for (int x = 0; x <= 319; ++x) {
      int sum = 0;
      for (int j = 0; j < kSamples; ++j) {
        for (int i = 0; i < kSamples; ++i) {
          const Real u = (x + Real(i) / kSamples) / 319;
          const Real v = (y + Real(j) / kSamples) / 199;
          const RealVector3 d = Minus(Plus(Plus(Corner, Times(u, Right)), Times(v, Up)), Eye);
          // TracePixel(Eye, d), with the floor's part kept from the frame before.
          Real ball_dist;
          const uint8_t ball_colour = SightOfBall(origin, d, ball_dist);
          FloorSight& sight = floor[((y * 320 + x) * kSamples + j) * kSamples + i];
          if (!known) sight = SightOfFloor(Eye, d);
          sum += Nearer(ball_colour, ball_dist, sight);
        }
      }
      vga::PutPixel(static_cast<uint16_t>(x), static_cast<uint16_t>(y),
                    static_cast<uint8_t>(sum / (kSamples * kSamples)));
    }
    if (keys::KeyPressed()) LeaveRendering();
  }
  floor.Keep();
}

uint8_t TracePixel(const RealVector3& o, const RealVector3& d) {
  Real ball_dist;
  const uint8_t ball_colour = SightOfBall(BallFrameOrigin(o), d, ball_dist);
  return Nearer(ball_colour, ball_dist, SightOfFloor(o, d));
}

bool InShadow(const RealVector3& p) {
  // Against the unstretched sphere, whatever BallScale is.
  const RealVector3 d = Minus(LightPosition, p);
  const RealVector3 o = Minus(p, BallCentre);
  Real t1, t2;
  if (!SphereRoots(o, OriginTerm(o), d, &t1, &t2)) return false;
  return t1 > 0.001 || t2 > 0.001;
}

Real ContactShade(const RealVector3& p) {
  const Real d = Length(Minus(p, BallCentre)) - BallRadius;
  return std::min(0.1 * d + 0.5, Real{1});
}

namespace {
// ArcCos by a step search: the cosine rises on [-pi, 0]; step up until it
// reaches x, then down until it falls below, each time with a quarter of the step.
Real SteppedArcCos(Real x) {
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

// Every search walks the same few angles: each angle it can reach is kept with its cosine in
// a tree, the first time a search passes it, so a search is comparisons alone. The angles are
// formed by the same additions in the same order as in SteppedArcCos, so they and their cosines
// are the same bits, and so is the answer.
class SteppedArcCosTree {
 public:
  SteppedArcCosTree() {
    Real step = kPi / 2;
    for (Real& s : steps_) s = step = step / 4;
    nodes_.reserve(4096);
    Add(-kPi / 2 + steps_[0]);
  }
  Real Find(Real x) {
    int32_t n = 0;
    int phase = 0;  // even: stepping up, odd: stepping down
    for (;;) {
      const Node& node = nodes_[static_cast<size_t>(n)];
      // Which way a search goes is as random as x: the step is chosen without a branch.
      const bool up = phase % 2 == 0;
      const bool leave = (up & (x <= node.cosine)) | (!up & (x >= node.cosine));
      if (phase == kPhases - 1 && leave) return node.angle;
      int32_t next = node.next[leave];
      if (next < 0) {
        const int next_phase = phase + leave;
        const Real step = steps_[next_phase];
        next = Add(next_phase % 2 == 0 ? node.angle + step : node.angle - step);
        nodes_[static_cast<size_t>(n)].next[leave] = next;
      }
      n = next;
      phase += leave;
    }
  }
  bool Full() const { return nodes_.size() >= kMaxNodes; }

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
}  // namespace

Real ArcCos(Real x) {
  if (x < -1 || x > 1) {
    vga::SetTextMode();
    rt::WriteLn("ArcCos-Fehler");
    pc::Exit(0);
  }
  // The search would not stop at -1 and depends on rounding at 1.
  if (x == -1) return -kPi;
  if (x == 1) return 0;
  static SteppedArcCosTree tree;
  // A not-a-number never ends the search: that is left to the plain one, as is a tree grown
  // beyond any that these scenes need.
  if (std::isnan(x) || tree.Full()) return SteppedArcCos(x);
  return tree.Find(x);
}

}  // namespace bounce
