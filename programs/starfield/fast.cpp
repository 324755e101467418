// Faster equivalents of starfield's ProjectStars and DrawProjected. Each gives the
// plain procedure's results bit for bit and makes the same accesses to the card in the same
// order; why each shortcut changes nothing is said where it is taken.
//
// ProjectStars: of 3500 stars a third lie in the depth band and a quarter of those land in the
// window. The field is kept in order of depth, so the band is one range of it found by binary
// search; a cheap estimate in doubles, several stars to a vector register, refuses most of the
// band's stars that land off the window; the rest are solved exactly as the plain procedure
// solves them, the three determinants of every candidate first and then the tests, so that the
// FPU works on several stars at once.
//
// DrawProjected, DrawStar for each entry: the pixels and the light each gains are gathered into
// runs and handed to the card by vga::AddLight (a GetPixel and a PutPixel each, in the same
// order); a distant star's size is not worked out where it is surely below 2, and a disc's
// pixels where no light can come go without their square root.
#include "programs/starfield/fast.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "modules/vga/vga.h"

namespace starfield {
namespace fast {
namespace {
using Ext = long double;  // the FPU's working precision, as the plain procedures use it

// --- ProjectStars ---

// a.y * b.z - a.z * b.y: the minor that a determinant of columns (., a, b) or (a, b, .) takes
// from rows y and z.
Ext Minor(const Column& a, const Column& b) { return Ext{a.y} * b.z - Ext{a.z} * b.y; }

// Det(a, b, c) from its three minors, a.x (b c) - b.x (a c) + c.x (a b): the same operations in
// the same order as Det's expansion, so the same bits; the minors of the columns that do not
// change from star to star are worked out once.
Real DetOf(const Column& a, const Column& b, const Column& c, Ext bc, Ext ac, Ext ab) {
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

// The estimate of Det(d, b, c) for fixed b and c, and its error bound.
//
// Det(d, b, c) is exactly d . (b x c). Worked in doubles that way (the cross product once, then
// a dot product a star) it is cheap. Let perm be the sum of the magnitudes of the six products
// d_i b_j c_k of the expansion, and u = 2^-53. Each product of the estimate goes through at most
// five roundings (two factors of the cross product, their difference, the product with d_i, two
// sums), so the estimate lies within 5.0001 u perm of the exact value; Det's long double
// expansion lies within 5.0001 * 2^-64 perm of it, and rounding that to a Real adds u |Det|,
// at most 1.0001 u perm. The two are therefore less than 7 u perm apart.
// perm <= (|dx| + |dy| + |dz|) * largest_bound_, the largest of the three pairs' magnitudes, and
// computing that product rounds it by a factor of at least (1 - 5u): 2^-48 = 32 u times it is
// more than 4 times the distance. Values are kept moderate (SurelyOffWindow) so that no product
// underflows into this.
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

// True (all ones) in the lanes where the quotient num / den of the two Reals Det forms, as
// ProjectStars forms u and v, surely lies outside 0..1.
//
// Each estimate is within its error of its Real, so where |value| - error > 0 the Real is not
// zero and has the estimate's sign: of opposite signs, the quotient is negative. Where
// |num| - error exceeds |den| + error, |num| exceeds |den| and the quotient's magnitude exceeds
// 1; the margin (1 + 2^-40), far beyond a few units of 2^-53, absorbs the roundings of those two
// bounds, of their product and of the quotient itself. Both are kept between 1e-100 and 1e100,
// so the quotient neither underflows to zero nor overflows, and no product of the estimate
// underflows. Not-a-numbers and infinities compare false: they decide nothing.
template <typename V>
STARFIELD_LANES_INLINE auto SurelyOffWindowOf(DetEstimate::Value<V> num, DetEstimate::Value<V> den) {
  const V num_low = Abs(num.value) - num.error, num_high = Abs(num.value) + num.error;
  const V den_low = Abs(den.value) - den.error, den_high = Abs(den.value) + den.error;
  const V tiny = Splat<V>(1e-100), huge = Splat<V>(1e100);
  const auto moderate = (num_low >= tiny) & (den_low >= tiny) & (num_high <= huge) & (den_high <= huge);
  const auto opposite = (num.value < Splat<V>(0)) ^ (den.value < Splat<V>(0));
  return moderate & (opposite | (num_low > den_high * (1 + 0x1p-40)));
}

// The field in order of depth: the stars of a depth band lie side by side, their coordinates as
// Reals in arrays of their own for the estimate to take a few at a time, each with its index in
// Stars. Made again whenever Stars differs from what it was made from.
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

// The plain procedure's solution for one star, its columns' shared minors worked out once.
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
    return {DetOf(d, minus_right, minus_up, right_up, d_up, d_right), DetOf(d, rhs, minus_up, rhs_up, d_up, d_rhs),
            DetOf(d, minus_right, rhs, right_rhs, d_rhs, d_right)};
  }
  // The rest of the solution from them, each test as soon as its value is known (what a refused
  // star would still need is skipped; nothing of it has an effect); false when the star is
  // skipped.
  bool Finish(const Column& d, const Determinants& n, ProjectedStar& out) const {
    if (n.det == 0 || d.x == 0) return false;
    const Real u = n.u / n.det;
    if (u < 0 || u > 1) return false;
    const Real v = n.v / n.det;
    if (v < 0 || v > 1) return false;
    // IsAhead, inlined.
    if (!vectors::SameDirection(Vector3{static_cast<float>(d.x), static_cast<float>(d.y), static_cast<float>(d.z)}, Direction))
      return false;
    const Real t = (Corner.x + u * Right.x + v * Up.x - Eye.x) / d.x;
    if (!(t > EyeDistance / 1000 / 2 && t < 10)) return false;
    out = ProjectedStar{static_cast<float>(u * 319), static_cast<float>(v * 199), static_cast<float>(EyeDistance / t)};
    return true;
  }
};

// The working tables, held here rather than on the stack (the browser's is 64 KiB).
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

// The three estimates of a star's solution: the system's determinant, u's and v's numerators.
struct Estimates {
  DetEstimate det, u, v;
  explicit Estimates(const Solver& s)
      : det(s.minus_right, s.minus_up), u(s.rhs, s.minus_up), v(s.minus_right, s.rhs) {}
};

// Positions first..end - 1 of the field by depth that the estimate does not refuse, as bits.
template <int kLanes>
STARFIELD_LANES_INLINE void CandidatesOf(const SortedField& f, int first, int end, const Estimates& e, CandidateBits& out) {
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
    const DetEstimate::Value<V> det_near = e.det.Of(dx, dy, dz, magnitude);
    const M off = SurelyOffWindowOf(e.u.Of(dx, dy, dz, magnitude), det_near) |
                  SurelyOffWindowOf(e.v.Of(dx, dy, dz, magnitude), det_near);
    // Lanes past the end are no candidates; kLanes divides 64, so a step stays in one word.
    const int at = k - first;
    const uint64_t keep = ~LaneBits(off) & ((uint64_t{1} << std::min(kLanes, end - k)) - 1);
    out[at / 64] |= keep << (at % 64);
  }
}

void CandidatesInPairs(const SortedField& f, int first, int end, const Estimates& e, CandidateBits& out) {
  CandidatesOf<2>(f, first, end, e, out);
}
#if defined(__x86_64__) && defined(__GNUC__)
#define STARFIELD_AVX2 1
[[gnu::target("avx2")]] void CandidatesInFours(const SortedField& f, int first, int end, const Estimates& e,
                                               CandidateBits& out) {
  CandidatesOf<4>(f, first, end, e, out);
}
const bool kHasAvx2 = __builtin_cpu_supports("avx2");
#else
constexpr bool kHasAvx2 = false;
void CandidatesInFours(const SortedField& f, int first, int end, const Estimates& e, CandidateBits& out) {
  CandidatesInPairs(f, first, end, e, out);
}
#endif

using CandidatesFunction = void (*)(const SortedField&, int, int, const Estimates&, CandidateBits&);

void ProjectStarsWith(CandidatesFunction candidates_of) {
  ProjectedCount = 0;
  Solver solver;
  solver.minus_right = {-Real{Right.x}, -Real{Right.y}, -Real{Right.z}};
  solver.minus_up = {-Real{Up.x}, -Real{Up.y}, -Real{Up.z}};
  solver.rhs = {Real{Corner.x} - Eye.x, Real{Corner.y} - Eye.y, Real{Corner.z} - Eye.z};
  solver.right_up = Minor(solver.minus_right, solver.minus_up);
  solver.rhs_up = Minor(solver.rhs, solver.minus_up);
  solver.right_rhs = Minor(solver.minus_right, solver.rhs);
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
  candidates_of(field, first, end, Estimates(solver), candidates);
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
  // The plain procedure takes the first kMaxProjected that land, in the order of Stars.
  for (size_t w = 0; w < lands.size(); ++w) {
    for (uint64_t bits = lands[w]; bits != 0; bits &= bits - 1) {
      if (ProjectedCount == kMaxProjected) return;
      Projected[++ProjectedCount] = results[w * 64 + std::countr_zero(bits)];
    }
  }
}

// --- DrawProjected ---

// Light b (not negative) as what it adds to a colour held at 255: above 255 the colour becomes
// 255 whatever it was, otherwise it gains nearest(b).
inline uint8_t LightOf(Real b) { return b > 255 ? 255 : static_cast<uint8_t>(rt::RoundReal(b)); }

// The pixels of the stars drawn so far and the light each gains, on their way to the screen a
// run at a time: a GetPixel and a PutPixel each, the same accesses in the same order. Light does
// not depend on what a pixel holds, so the arithmetic is done before the run goes.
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

// A distant star (size below 2): one pixel.
void DrawDistantInto(LightRun& run, Real x, Real y, Real depth) {
  const int32_t base = 255 - rt::RoundReal(depth * 300 / 1000);
  Real b = static_cast<Real>(base * SubStep) / SubSteps;
  if (b < 0) b = 0;
  if (b < 5 && SubStep == SubSteps) b = 25;
  run.Add(rt::RoundReal(x), rt::RoundReal(y), LightOf(b));
}

// A near star (size 2 or more): a disc. Kept out of DrawProjected's loop, which is faster
// without its code.
[[gnu::noinline]] void DrawDiscInto(LightRun& run, Real x, Real y, Real s) {
  // Only the rows and columns on the screen: the plain loop skips the others.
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

void ProjectStarsInPairs() { ProjectStarsWith(CandidatesInPairs); }
void ProjectStarsInFours() { ProjectStarsWith(CandidatesInFours); }
bool CanEstimateInFours() { return kHasAvx2; }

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
    const Real s = static_cast<Real>(1000 / (Ext{0.001} + p.depth));
    if (s < 2) {
      DrawDistantInto(run, p.x, p.y, p.depth);
    } else {
      DrawDiscInto(run, p.x, p.y, s);
    }
  }
}

Estimate EstimateDet(const Column& b, const Column& c, const Column& d) {
  using V = Lanes<2>::Reals;
  const V dx = Splat<V>(d.x), dy = Splat<V>(d.y), dz = Splat<V>(d.z);
  const DetEstimate::Value<V> e = DetEstimate(b, c).Of(dx, dy, dz, Abs(dx) + Abs(dy) + Abs(dz));
  return {e.value[0], e.error[0]};
}

bool SurelyOffWindow(Estimate num, Estimate den) {
  using V = Lanes<2>::Reals;
  return SurelyOffWindowOf(DetEstimate::Value<V>{Splat<V>(num.value), Splat<V>(num.error)},
                           DetEstimate::Value<V>{Splat<V>(den.value), Splat<V>(den.error)})[0] != 0;
}

}  // namespace fast

FastPaths FastEquivalents() {
  return {fast::CanEstimateInFours() ? fast::ProjectStarsInFours : fast::ProjectStarsInPairs, fast::DrawProjected};
}

}  // namespace starfield
