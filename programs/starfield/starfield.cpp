#include "programs/starfield/starfield.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <span>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "modules/keys/keys.h"
#include "modules/vga/vga.h"
#include "modules/xms/xms.h"

namespace starfield {
namespace {
// The FPU's working precision; results are rounded where they are stored.
using Ext = long double;

constexpr Vector3 kStartPosition{0, 0, 0};
// x is not 0: Right = (Direction.y, -Direction.x, 0) would be the zero vector.
constexpr Vector3 kStartDirection{0.00001f, 0, 1.00001f};
constexpr uint8_t kStartSubSteps = 20;
constexpr pc::FarPtr kScreen{0x0000, 0xA000};

Vector3 Scaled(Vector3 v, Real k) {
  return {static_cast<float>(Ext{v.x} * k), static_cast<float>(Ext{v.y} * k), static_cast<float>(Ext{v.z} * k)};
}

// Position := Position + Direction * k, component by component.
void MovePosition(Ext k) {
  Position.x = static_cast<float>(Position.x + Direction.x * k);
  Position.y = static_cast<float>(Position.y + Direction.y * k);
  Position.z = static_cast<float>(Position.z + Direction.z * k);
}

struct Column {
  Real x, y, z;
};
// a.y * b.z - a.z * b.y: the minor that a determinant of columns (., a, b) or (a, b, .) takes
// from rows y and z.
Ext Minor(const Column& a, const Column& b) { return Ext{a.y} * b.z - Ext{a.z} * b.y; }

// The determinant of the columns (a, b, c) expanded along row x, from its three minors:
// a.x (b c) - b.x (a c) + c.x (a b).
Real Det(const Column& a, const Column& b, const Column& c, Ext bc, Ext ac, Ext ab) {
  return static_cast<Real>(Ext{a.x} * bc - Ext{b.x} * ac + Ext{c.x} * ab);
}

// Reals worked side by side, a star a lane: the same IEEE operation on every lane gives each
// the bits it would get alone. Two lanes are an SSE2 register, four an AVX2 one; the helpers
// are inlined into the function of each width, so no vector crosses a call.
#define STARFIELD_LANES_INLINE [[gnu::always_inline]] inline
#if defined(__GNUC__)  // GCC and Clang alike
#pragma GCC diagnostic ignored "-Wpsabi"  // the four-lane helpers are never called as functions
#endif
template <int kLanes>
struct Lanes {
  typedef Real Reals __attribute__((vector_size(sizeof(Real) * kLanes)));
  typedef int64_t Mask __attribute__((vector_size(sizeof(Real) * kLanes)));  // all ones: true
};
template <typename V>
STARFIELD_LANES_INLINE V Splat(Real v) {
  return V{} + v;
}
template <typename V>
STARFIELD_LANES_INLINE V Abs(V v) {  // the sign bit cleared
  using M = decltype(v < v);
  return (V)((M)v & (M{} + INT64_MAX));
}

// A determinant of the columns (d, b, c) for fixed b and c is d . (b x c). Worked in doubles
// that way it is cheap, and near enough to the long double expansion of Det to decide most
// stars that land off the window before the exact solve does. Both lie within 6 * 2^-53 * perm
// of the exact value (perm, the sum of the magnitudes of the six products, is |d| . bound; each
// product rounds once, each minor and sum once more), so 2^-48 * perm bounds their distance,
// with room for the rounding of perm itself. (|dx| + |dy| + |dz|) times the largest component
// of bound is at least perm, and one sum for the three determinants of a star.
class DetEstimate {
 public:
  DetEstimate(const Column& b, const Column& c)
      : cross_{b.y * c.z - b.z * c.y, b.z * c.x - b.x * c.z, b.x * c.y - b.y * c.x},
        largest_bound_{std::max({std::fabs(b.y * c.z) + std::fabs(b.z * c.y), std::fabs(b.z * c.x) + std::fabs(b.x * c.z),
                                 std::fabs(b.x * c.y) + std::fabs(b.y * c.x)})} {}
  template <typename V>
  struct Value {
    V value, error;
  };
  // For the lanes' d = (dx, dy, dz), whose |dx| + |dy| + |dz| is `magnitude`.
  template <typename V>
  STARFIELD_LANES_INLINE Value<V> Of(V dx, V dy, V dz, V magnitude) const {
    return {dx * cross_.x + dy * cross_.y + dz * cross_.z, 0x1p-48 * (magnitude * largest_bound_)};
  }

 private:
  Column cross_;
  Real largest_bound_;
};

// True (all ones) in the lanes where the quotient of the two determinants, rounded to Reals as
// ProjectStars forms it, surely lies outside 0..1: both are surely non-zero, of moderate size
// (so the quotient neither underflows to zero nor overflows), and of opposite signs or the
// numerator surely the larger by a margin that outlasts the roundings. Not-a-numbers and
// infinities decide nothing.
template <typename V>
STARFIELD_LANES_INLINE auto SurelyOffWindow(DetEstimate::Value<V> num, DetEstimate::Value<V> den) {
  const V num_low = Abs(num.value) - num.error, num_high = Abs(num.value) + num.error;
  const V den_low = Abs(den.value) - den.error, den_high = Abs(den.value) + den.error;
  const V tiny = Splat<V>(1e-100), huge = Splat<V>(1e100);
  const auto moderate = (num_low >= tiny) & (den_low >= tiny) & (num_high <= huge) & (den_high <= huge);
  const auto opposite = (num.value < Splat<V>(0)) ^ (den.value < Splat<V>(0));
  return moderate & (opposite | (num_low > den_high * (1 + 0x1p-40)));
}

// Light b (not negative) as what it adds to a colour held at 255: above 255 the colour becomes
// 255 whatever it was, otherwise it gains nearest(b).
inline uint8_t LightOf(Real b) { return b > 255 ? 255 : static_cast<uint8_t>(rt::RoundReal(b)); }

// The pixels of the stars drawn so far and the light each gains, on their way to the screen a
// run at a time: a GetPixel and a PutPixel each, the same accesses in the same order. Light does
// not depend on what a pixel holds, so the program's arithmetic is done before the run goes.
class LightRun {
 public:
  LightRun() = default;
  LightRun(const LightRun&) = delete;
  LightRun& operator=(const LightRun&) = delete;
  ~LightRun() { Flush(); }  // also when a run-time error leaves in the middle
  void Add(int32_t x, int32_t y, uint8_t light) {
    pixels_[n_++] = {static_cast<uint16_t>(x), static_cast<uint16_t>(y), light};
    if (n_ == pixels_.size()) Flush();
  }
  void Flush() {
    vga::AddLight(std::span(pixels_).first(n_));
    n_ = 0;
  }

 private:
  std::array<vga::PixelLight, 1024> pixels_;  // uninitialised: each entry is written before use
  size_t n_ = 0;
};

// The squared distance (with its 0.001) from which a disc of brightness k = 80 s gives no light:
// k / sqrt(squared) is at most 300 there. Rounded square roots and quotients are monotone, so
// one square that passes the test stands for every larger one; infinity when none is found.
Real DarkFrom(Real k) {
  const Real r = k / 300;
  const Real candidate = r * r * (1 + 0x1p-30);
  return k / std::sqrt(candidate) <= 300 ? candidate : std::numeric_limits<Real>::infinity();
}

}  // namespace

Vector3 Position = kStartPosition;
Vector3 Direction = kStartDirection;
Real EyeDistance = 25;
Real ViewWidth = 25;
Real Speed = 15;
uint8_t SubSteps = kStartSubSteps;
Vector3 Right, Up, Corner, Eye;
std::array<Star, kStars + 1> Stars;
std::array<ProjectedStar, kMaxProjected + 1> Projected;
int ProjectedCount = 0;
uint16_t FrameCount = 0;
uint16_t MaxFrames = 0;
bool QuitRequested = false;
uint8_t SubStep = 0;

void ResetState() {
  Position = kStartPosition;
  Direction = kStartDirection;
  SubSteps = kStartSubSteps;
  ProjectedCount = 0;
  FrameCount = 0;
  MaxFrames = 0;
  QuitRequested = false;
  SubStep = 0;
}

void SetupScene() {
  rt::Randomize();
  FrameCount = 0;
  MaxFrames = xms::XmsLargestFree() / 64;  // a frame counted as 64 KiB
  if (!xms::XmsAllocate(xms::XmsLargestFree())) {
    rt::WriteLn("XMS ?");
    rt::Halt(0);
  }
  vga::SetVideoMode(19);
  for (int i = 1; i < kStars; i += 2) {
    Star& s = Stars[i];
    s.x = static_cast<int16_t>(rt::Random(1000) - 500);
    s.y = static_cast<int16_t>(rt::Random(1000) - 500);
    s.z = static_cast<int16_t>(rt::Random(2000));
    // Every star has a twin one period on, so the field repeats every 2000 units.
    Stars[i + 1] = Star{s.x, s.y, static_cast<int16_t>(s.z + 2000)};
  }
  for (int i = 1; i <= 255; ++i) {
    const Ext angle = Ext(i) / 255 * std::numbers::pi_v<Ext> / 2;
    vga::SetPaletteEntry(static_cast<uint8_t>(i), static_cast<uint8_t>(i / 4), static_cast<uint8_t>(i / 4),
                         static_cast<uint8_t>(rt::Round(63 * std::sin(angle))));
  }
  QuitRequested = false;
}

void SetupCamera() {
  Right = Vector3{Direction.y, -Direction.x, 0};
  vectors::VecCross(Right, Direction, Up);
  vectors::VecNormalize(Right);
  Right = Scaled(Right, ViewWidth);
  vectors::VecNormalize(Up);
  Up = Scaled(Up, ViewWidth * 3 / 4);
}

void PlaceViewWindow() {
  Corner = Vector3{static_cast<float>(Position.x - Ext{0.5} * Right.x - Ext{0.5} * Up.x),
                   static_cast<float>(Position.y - Ext{0.5} * Right.y - Ext{0.5} * Up.y),
                   static_cast<float>(Position.z - Ext{0.5} * Right.z - Ext{0.5} * Up.z)};
  vectors::VecNormalize(Direction);
  Eye = Vector3{static_cast<float>(Position.x - EyeDistance * Direction.x),
                static_cast<float>(Position.y - EyeDistance * Direction.y),
                static_cast<float>(Position.z - EyeDistance * Direction.z)};
}

bool IsAhead(Vector3 d) { return vectors::SameDirection(d, Direction); }

namespace {
// The field in order of depth, for ProjectStars: the stars of a depth band lie side by side,
// their coordinates as Reals in arrays of their own for the estimate to take a few at a time,
// each with its index in Stars. Made again whenever Stars differs from what it was made from.
constexpr int kMostLanes = 4;
struct SortedField {
  std::array<Star, kStars + 1> made_from;
  bool made = false;
  std::array<int16_t, kStars> index, z;
  // A vector's width beyond the field, so that the last stars can be read a vector at a time.
  std::array<Real, kStars + kMostLanes> x, y, zr;
};
SortedField g_field;

const SortedField& FieldByDepth() {
  SortedField& f = g_field;
  if (f.made && std::memcmp(f.made_from.data(), Stars.data(), sizeof Stars) == 0) return f;
  f.made_from = Stars;
  f.made = true;
  for (int k = 0; k < kStars; ++k) f.index[k] = static_cast<int16_t>(k + 1);
  std::stable_sort(f.index.begin(), f.index.end(), [](int16_t a, int16_t b) { return Stars[a].z < Stars[b].z; });
  f.x.fill(0);
  f.y.fill(0);
  f.zr.fill(0);
  for (int k = 0; k < kStars; ++k) {
    const Star& star = Stars[f.index[k]];
    f.z[k] = star.z;
    f.x[k] = star.x;
    f.y[k] = star.y;
    f.zr[k] = star.z;
  }
  return f;
}

// What the exact solve of ProjectStars gives for one star; false when the star is skipped.
struct Solver {
  Column minus_right, minus_up, rhs;
  Ext right_up, rhs_up, right_rhs;

  Column RayTo(const Star& star) const { return {star.x - Real{Eye.x}, star.y - Real{Eye.y}, star.z - Real{Eye.z}}; }
  // The three determinants of a star: the system's, u's and v's numerators.
  struct Determinants {
    Real det, u, v;
  };
  Determinants Solve(const Column& d) const {
    const Ext d_up = Minor(d, minus_up), d_right = Minor(d, minus_right), d_rhs = Minor(d, rhs);
    return {Det(d, minus_right, minus_up, right_up, d_up, d_right), Det(d, rhs, minus_up, rhs_up, d_up, d_rhs),
            Det(d, minus_right, rhs, right_rhs, d_rhs, d_right)};
  }
  // The rest of the solution from them; false when the star is skipped.
  bool Finish(const Column& d, const Determinants& n, ProjectedStar& out) const {
    if (n.det == 0 || d.x == 0) return false;  // no solution for this star
    // Each test as soon as its value is known: what a refused star would still need is skipped.
    const Real u = n.u / n.det;
    if (u < 0 || u > 1) return false;
    const Real v = n.v / n.det;
    if (v < 0 || v > 1) return false;
    if (!IsAhead(Vector3{static_cast<float>(d.x), static_cast<float>(d.y), static_cast<float>(d.z)})) return false;
    const Real t = (Corner.x + u * Right.x + v * Up.x - Eye.x) / d.x;
    if (!(t > EyeDistance / 1000 / 2 && t < 10)) return false;
    out = ProjectedStar{static_cast<float>(u * 319), static_cast<float>(v * 199), static_cast<float>(EyeDistance / t)};
    return true;
  }
};

// ProjectStars' working tables, held here rather than on the stack (the browser's is 64 KiB).
struct Scratch {
  std::array<ProjectedStar, kStars + 1> results;  // by index in Stars
  std::array<int16_t, kStars> solved;               // the candidates in the band, by index
  std::array<Solver::Determinants, kStars> determinants;
};
Scratch g_scratch;

// The estimate's candidates: bit k of the words is position first + k of the field by depth.
constexpr int kCandidateWords = (kStars + 63) / 64;
using CandidateBits = std::array<uint64_t, kCandidateWords>;

// Lane l's sign bit as bit l: the true lanes of a mask (the compiler makes the loop a few
// vector steps).
template <typename M>
STARFIELD_LANES_INLINE uint32_t LaneBits(M mask) {
#if defined(__SSE2__)
  if constexpr (sizeof(M) == 16) return static_cast<uint32_t>(_mm_movemask_pd((__m128d)mask));
#endif
  uint32_t bits = 0;
  for (int l = 0; l < static_cast<int>(sizeof(M) / sizeof(int64_t)); ++l) bits |= static_cast<uint32_t>(mask[l] < 0) << l;
  return bits;
}

// Positions first..end - 1 of the field by depth that the estimate does not refuse, as bits.
template <int kLanes>
STARFIELD_LANES_INLINE void CandidatesOf(const SortedField& f, int first, int end, const DetEstimate& det,
                                         const DetEstimate& u, const DetEstimate& v, CandidateBits& out) {
  using V = typename Lanes<kLanes>::Reals;
  using M = typename Lanes<kLanes>::Mask;
  const Real eye_x = Eye.x, eye_y = Eye.y, eye_z = Eye.z;
  out.fill(0);
  for (int k = first; k < end; k += kLanes) {
    V x, y, z;
    std::memcpy(&x, &f.x[k], sizeof x);
    std::memcpy(&y, &f.y[k], sizeof y);
    std::memcpy(&z, &f.zr[k], sizeof z);
    const V dx = x - eye_x, dy = y - eye_y, dz = z - eye_z;  // d = star - Eye, as the solve forms it
    const V magnitude = Abs(dx) + Abs(dy) + Abs(dz);
    // Three stars in four of the band land off the window: most are told so here.
    const DetEstimate::Value<V> det_near = det.Of(dx, dy, dz, magnitude);
    const M off = SurelyOffWindow(u.Of(dx, dy, dz, magnitude), det_near) |
                  SurelyOffWindow(v.Of(dx, dy, dz, magnitude), det_near);
    // Lanes past the end are no candidates; kLanes divides 64, so a step stays in one word.
    const int at = k - first;
    const uint64_t keep = ~LaneBits(off) & ((uint64_t{1} << std::min(kLanes, end - k)) - 1);
    out[at / 64] |= keep << (at % 64);
  }
}

void CandidatesInPairs(const SortedField& f, int first, int end, const DetEstimate& det, const DetEstimate& u,
                       const DetEstimate& v, CandidateBits& out) {
  CandidatesOf<2>(f, first, end, det, u, v, out);
}
#if defined(__x86_64__) && defined(__GNUC__)
#define STARFIELD_AVX2 1
[[gnu::target("avx2")]] void CandidatesInFours(const SortedField& f, int first, int end, const DetEstimate& det,
                                               const DetEstimate& u, const DetEstimate& v, CandidateBits& out) {
  CandidatesOf<4>(f, first, end, det, u, v, out);
}
const bool kHasAvx2 = __builtin_cpu_supports("avx2");
#else
constexpr bool kHasAvx2 = false;
#endif
bool g_pairs_only = false;

void Candidates(const SortedField& f, int first, int end, const DetEstimate& det, const DetEstimate& u,
                const DetEstimate& v, CandidateBits& out) {
#if defined(STARFIELD_AVX2)
  if (kHasAvx2 && !g_pairs_only) return CandidatesInFours(f, first, end, det, u, v, out);
#endif
  CandidatesInPairs(f, first, end, det, u, v, out);
}
}  // namespace

bool EstimateInFours() { return kHasAvx2; }
void EstimateInPairsOnly(bool pairs) { g_pairs_only = pairs; }

void ProjectStars() {
  ProjectedCount = 0;
  // t * d - u * Right - v * Up = Corner - Eye, by Cramer's rule. The three determinants share
  // the star's three minors; the minors of the other columns are the same for every star.
  Solver solver;
  solver.minus_right = {-Real{Right.x}, -Real{Right.y}, -Real{Right.z}};
  solver.minus_up = {-Real{Up.x}, -Real{Up.y}, -Real{Up.z}};
  solver.rhs = {Real{Corner.x} - Eye.x, Real{Corner.y} - Eye.y, Real{Corner.z} - Eye.z};
  solver.right_up = Minor(solver.minus_right, solver.minus_up);
  solver.rhs_up = Minor(solver.rhs, solver.minus_up);
  solver.right_rhs = Minor(solver.minus_right, solver.rhs);
  const DetEstimate det_estimate(solver.minus_right, solver.minus_up), u_estimate(solver.rhs, solver.minus_up),
      v_estimate(solver.minus_right, solver.rhs);
  // The stars of the depth band lie side by side in the field by depth: for a whole number n
  // and a real z, n > z exactly when n > floor(z), and n - 1000 < z exactly when
  // n <= ceil(z) + 999. Otherwise (z far out, or not a number) all of them, each tested below.
  const SortedField& field = FieldByDepth();
  const float z = Position.z;
  int first = 0, end = kStars;
  if (std::fabs(z) < 1e6f) {
    const auto low = static_cast<int32_t>(std::floor(z)), high = static_cast<int32_t>(std::ceil(z)) + 999;
    first = static_cast<int>(std::upper_bound(field.z.begin(), field.z.end(), low) - field.z.begin());
    end = static_cast<int>(std::upper_bound(field.z.begin(), field.z.end(), high) - field.z.begin());
  }
  CandidateBits candidates;
  Candidates(field, first, end, det_estimate, u_estimate, v_estimate, candidates);
  // Solved in order of depth, appended in the order of Stars: a bit for every star that lands,
  // its result in its place.
  std::array<uint64_t, (kStars + 1 + 63) / 64> lands{};
  std::array<ProjectedStar, kStars + 1>& results = g_scratch.results;
  std::array<int16_t, kStars>& solved = g_scratch.solved;
  int count = 0;
  for (int w = 0; w < kCandidateWords; ++w) {
    for (uint64_t bits = candidates[w]; bits != 0; bits &= bits - 1) {
      const int i = field.index[first + 64 * w + std::countr_zero(bits)];
      solved[count] = static_cast<int16_t>(i);
      count += static_cast<int>(Stars[i].z > z) & static_cast<int>(Stars[i].z - 1000 < z);
    }
  }
  // The determinants of all first, without a branch, so that the FPU works on several stars
  // at once; then the tests.
  std::array<Solver::Determinants, kStars>& determinants = g_scratch.determinants;
  for (int c = 0; c < count; ++c) determinants[c] = solver.Solve(solver.RayTo(Stars[solved[c]]));
  for (int c = 0; c < count; ++c) {
    const int i = solved[c];
    if (solver.Finish(solver.RayTo(Stars[i]), determinants[c], results[i])) lands[i / 64] |= uint64_t{1} << (i % 64);
  }
  for (size_t w = 0; w < lands.size(); ++w) {
    for (uint64_t bits = lands[w]; bits != 0; bits &= bits - 1) {
      if (ProjectedCount == kMaxProjected) return;
      Projected[++ProjectedCount] = results[w * 64 + std::countr_zero(bits)];
    }
  }
}

namespace {
// A distant star (size below 2): one pixel.
void DrawDistantInto(LightRun& run, Real x, Real y, Real depth) {
  const int32_t base = 255 - rt::RoundReal(depth * 300 / 1000);
  Real b = static_cast<Real>(base * SubStep) / SubSteps;
  if (b < 0) b = 0;
  if (b < 5 && SubStep == SubSteps) b = 25;  // every star shows at least faintly in the end
  run.Add(rt::RoundReal(x), rt::RoundReal(y), LightOf(b));
}

void DrawStarInto(LightRun& run, Real x, Real y, Real s, Real depth) {
  if (s < 2) return DrawDistantInto(run, x, y, depth);
  // A near star: a disc of diameter s, bright only within about 0.27 s of its centre.
  const int32_t top = std::max(rt::Round(y - s / 2), 0), bottom = std::min(rt::Round(y + s / 2), 199);
  const int32_t left = std::max(rt::Round(x - s / 2), 0), right = std::min(rt::Round(x + s / 2), 319);
  const Real k = 80 * s;
  const Real dark_from = DarkFrom(k);
  std::array<Real, 320> dx2;  // (x - i)^2 of each column, the same for every row
  for (int32_t i = left; i <= right; ++i) dx2[i] = (x - i) * (x - i);
  for (int32_t j = top; j <= bottom; ++j) {
    const Real dy2 = (y - j) * (y - j);
    for (int32_t i = left; i <= right; ++i) {
      const Real squared = dx2[i] + dy2 + 0.001;
      uint8_t light = 0;
      if (squared < dark_from) {
        Real b = (k / std::sqrt(squared) - 300) * SubStep / SubSteps;
        if (b < 0) b = 0;
        light = LightOf(b);
      }
      run.Add(i, j, light);
    }
  }
}
}  // namespace

void DrawProjected() {
  LightRun run;
  for (int k = 1; k <= ProjectedCount; ++k) {
    const ProjectedStar& p = Projected[k];
    // The size 1000 / (0.001 + depth) is below 2 where the depth exceeds 499.999; beyond
    // 500.01 it is below 1.99996, farther from 2 than its roundings reach, and a distant star
    // needs nothing else of it: most stars go without the division.
    if (p.depth > 500.01f) {
      DrawDistantInto(run, p.x, p.y, p.depth);
      continue;
    }
    DrawStarInto(run, p.x, p.y, 1000 / (Ext{0.001} + p.depth), p.depth);
  }
}

void DrawStar(Real x, Real y, Real s, Real depth) {
  LightRun run;
  DrawStarInto(run, x, y, s, depth);
}

void EndFrame() {
  if (keys::KeyPressed()) {
    uint8_t scan = 0;
    const uint8_t key = keys::ReadKey(scan);
    if (key == '+') {
      ++SubSteps;  // 255 + 1 gives 0: no exposures at all
    } else if (key == '-' && SubSteps > 1) {
      --SubSteps;
    } else {
      QuitRequested = true;
    }
  }
  MovePosition(-(Ext{2} * Speed));
  vectors::VecNormalize(Direction);
}

void RecordFrame() {
  vga::ClearScreen();
  for (int step = 1; step <= SubSteps; ++step) {
    SubStep = static_cast<uint8_t>(step);
    PlaceViewWindow();
    ProjectStars();
    DrawProjected();
    MovePosition(Ext{3} * Speed / SubSteps);
  }
  EndFrame();
  xms::MemoryToXms(kFrameBytes, kScreen, uint32_t{FrameCount} * kFrameBytes);
  ++FrameCount;
  // The flight was paced only by how fast the machine rendered it: one vertical refresh per
  // frame stands in, so the recording can be watched and steered.
  vga::WaitRetrace();
}

bool RecordingGoesOn() { return !QuitRequested && FrameCount < MaxFrames && 2000 - Speed >= Position.z; }

void Record() {
  do {
    RecordFrame();
  } while (RecordingGoesOn());
}

void Replay() {
  do {
    for (uint16_t f = 0; f < FrameCount; ++f) {
      xms::XmsToMemory(kFrameBytes, uint32_t{f} * kFrameBytes, kScreen);
      keys::Delay(30);
    }
  } while (!keys::KeyPressed());
}

void Main() {
  SetupScene();
  SetupCamera();
  Record();
  Replay();
  uint8_t scan = 0;
  keys::ReadKey(scan);
  vga::SetTextMode();
  xms::XmsFree();
}

}  // namespace starfield
