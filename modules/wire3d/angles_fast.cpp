// Tan for the turn steps, which ask for the tangent of an angle they have just rebuilt again a
// call or three later (about a quarter of all calls), while an extended-precision sine costs
// over 100 ns.
//
// Why it gives the same bits: the last four tangents are remembered, keyed by the angle's exact
// bits (a not-a-number, or -0 beside +0, is its own key), so a remembered answer is the one Tan
// gave for that very argument. A new one takes its sine and cosine from one sincosl call, which
// gives the bits of sinl and cosl with a single argument reduction for both; the quotient and
// the case of a zero cosine are Tan's own.
#include <math.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "modules/wire3d/wire3d.h"

namespace wire3d {

namespace {
class RecentTangents {
 public:
  const Real* Find(Real x) const {
    const uint64_t key = Bits(x);
    for (const Entry& e : entries_) {
      if (e.key == key) return &e.tangent;
    }
    return nullptr;
  }
  void Remember(Real x, Real tangent) {
    entries_[next_] = {Bits(x), tangent};
    next_ = (next_ + 1) % std::size(entries_);
  }

 private:
  static uint64_t Bits(Real x) {
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
  }
  struct Entry {
    uint64_t key;
    Real tangent;
  };
  // All zero bits to begin with: the tangent of +0 is +0, so they are right as they stand.
  Entry entries_[4] = {};
  size_t next_ = 0;
};

RecentTangents g_recent;

// Out of line, so that a remembered answer costs no more than the search.
[[gnu::noinline]] Real NewTan(Real x) {
  long double s, c;
  sincosl(x, &s, &c);
  const Real t = c != 0 ? static_cast<Real>(s / c) : std::nearbyint(x) == 3 ? 500 : -500;
  g_recent.Remember(x, t);
  return t;
}

Real RememberedTan(Real x) {
  if (const Real* known = g_recent.Find(x)) return *known;
  return NewTan(x);
}
}  // namespace

FastPaths FastEquivalents() { return {RememberedTan}; }

}  // namespace wire3d
