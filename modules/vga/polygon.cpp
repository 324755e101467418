// Convex polygons filled with horizontal runs, and their part inside the clip window.
#include <algorithm>
#include <array>
#include <cstdint>

#include "modules/vga/vga.h"
#include "platform/runtime.h"

namespace vga {

namespace {
using rt::Real;

constexpr int kMaxPoints = 10;
constexpr int kMaxClippedPoints = 5;

// Coordinate differences are 16-bit integer arithmetic, as the machine does it: they wrap.
int16_t W16(int32_t v) { return static_cast<int16_t>(v); }
uint16_t U16(int32_t v) { return static_cast<uint16_t>(v); }

// Change of x per row from b to a; the 0.0001 keeps the divisor non-zero.
Real PointSlope(Point a, Point b) {
  return static_cast<Real>(W16(a.x - b.x) / (W16(a.y - b.y) - 0.0001L));
}

// One side of the polygon from the top row down to the bottom row: one entry for the top row,
// one for the bottom row and some of the other points, so never more than the polygon has.
struct Chain {
  int count = 0;
  int bottom = -1;  // where the bottom-row entry is
  std::array<Point, kMaxPoints> p{};

  // The new entry takes the front; the entry that was there moves to the end.
  void PutFront(Point t) {
    if (count > 0) {
      p[count] = p[0];
      if (bottom == 0) bottom = count;
    }
    p[0] = t;
    ++count;
  }
  void AppendBottom(Point b) {
    bottom = count;
    p[count++] = b;
  }
  void Append(Point q) { p[count++] = q; }
};

// The current edge of a chain as the line y = m x + c.
struct Edge {
  Real m = 0, c = 0;
};

// A horizontal edge (m exactly 0) would divide by zero; it gets a slope of its own by side and
// by whether it is the chain's first edge.
Edge EdgeOf(Point a, Point b, Real slope_if_flat) {
  Edge e;
  e.m = static_cast<Real>(W16(a.y - b.y) / (W16(a.x - b.x) + 0.001L));
  if (e.m == 0) e.m = slope_if_flat;
  e.c = static_cast<Real>(a.y - static_cast<long double>(e.m) * a.x);
  return e;
}

int32_t XAt(int32_t y, const Edge& e) {
  return rt::Round((y - static_cast<long double>(e.c)) / e.m);
}

// The columns a run is held to.
struct Columns {
  int32_t left, right;
};
constexpr Columns kAnyColumn{INT32_MIN, INT32_MAX};

void Run(int32_t x1, int32_t x2, int32_t y, uint8_t colour, Columns hold) {
  x1 = std::min(std::max(x1, hold.left), hold.right);
  x2 = std::min(std::max(x2, hold.left), hold.right);
  HorizontalLine(U16(x1), U16(x2), U16(y), colour);
}

int64_t Cross(Point o, Point a, Point b) {
  return int64_t{a.x - o.x} * (b.y - o.y) - int64_t{a.y - o.y} * (b.x - o.x);
}

// Keeps the corners of the points' convex hull, each once and none on a straight stretch of it.
int HullCorners(std::array<Point, kMaxPoints>& p, int n) {
  auto by_x = [](Point a, Point b) { return a.x < b.x || (a.x == b.x && a.y < b.y); };
  std::sort(p.begin(), p.begin() + n, by_x);
  n = static_cast<int>(std::unique(p.begin(), p.begin() + n) - p.begin());
  if (n < 3) return n;
  std::array<Point, 2 * kMaxPoints> h{};
  int k = 0;
  for (int i = 0; i < n; ++i) {  // lower side, left to right
    while (k >= 2 && Cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
    h[k++] = p[i];
  }
  for (int i = n - 2, lower = k + 1; i >= 0; --i) {  // upper side, right to left
    while (k >= lower && Cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
    h[k++] = p[i];
  }
  std::copy(h.begin(), h.begin() + k - 1, p.begin());  // the last is the first again
  return k - 1;
}

bool OnSegment(Point a, Point b, Point q) {
  return Cross(a, b, q) == 0 && std::min(a.x, b.x) <= q.x && q.x <= std::max(a.x, b.x) &&
         std::min(a.y, b.y) <= q.y && q.y <= std::max(a.y, b.y);
}

// Whether every point lies on the boundary of the hull with corners h.
bool ConvexPosition(const Point* p, int n, const Point* h, int k) {
  if (k < 3) return true;  // all on one line
  for (int i = 0; i < n; ++i) {
    bool on = false;
    for (int j = 0; j < k && !on; ++j) on = OnSegment(h[j], h[(j + 1) % k], p[i]);
    if (!on) return false;
  }
  return true;
}

// rounded: the points are corners that clipping rounded to whole pixels.
void Fill(uint16_t count, const Point* points, uint8_t colour, Columns hold, bool rounded) {
  std::array<Point, kMaxPoints> p{};
  int n = std::min<int>(count, kMaxPoints);
  std::copy(points, points + n, p.begin());
  // A convex polygon is filled from its hull's corners: repeated points and points on a straight
  // side, which the chains below would zigzag through, drop out. Rounded clipped corners may leave
  // one just inside the others, with the same effect, so they are taken as their hull too. Any
  // other points are walked as given, dents and all.
  std::array<Point, kMaxPoints> h = p;
  const int corners = HullCorners(h, n);
  if (rounded || ConvexPosition(p.data(), n, h.data(), corners)) {
    p = h;
    n = corners;
  }
  if (n == 0) return;

  int top = 0, bottom = 0;
  for (int i = 1; i < n; ++i) {
    if (p[i].y < p[top].y || (p[i].y == p[top].y && p[i].x < p[top].x)) top = i;
    if (p[i].y > p[bottom].y || (p[i].y == p[bottom].y && p[i].x > p[bottom].x)) bottom = i;
  }
  const Point t = p[top], b = p[bottom];
  const Real top_bottom = PointSlope(t, b);

  Chain left, right;
  bool have_top = false, have_bottom = false;
  for (int i = 0; i < n; ++i) {
    const Point q = p[i];
    if (q.y == t.y) {
      if (!have_top) {
        have_top = true;
        left.PutFront(q);
        right.PutFront(q);
      } else {
        left.p[0].x = std::min(left.p[0].x, q.x);
        right.p[0].x = std::max(right.p[0].x, q.x);
      }
    } else if (q.y == b.y) {
      if (!have_bottom) {
        have_bottom = true;
        left.AppendBottom(q);
        right.AppendBottom(q);
      } else {
        left.p[left.bottom].x = std::min(left.p[left.bottom].x, q.x);
        right.p[right.bottom].x = std::max(right.p[right.bottom].x, q.x);
      }
    } else if (top_bottom > PointSlope(t, q)) {
      left.Append(q);
    } else {
      right.Append(q);
    }
  }

  // All points on one row: the chains hold that row alone, there is no edge to walk.
  if (t.y == b.y) {
    Run(left.p[0].x, right.p[0].x, t.y, colour, hold);
    return;
  }

  auto by_row = [](Point a, Point c) { return a.y < c.y || (a.y == c.y && a.x < c.x); };
  auto by_row_right_first = [](Point a, Point c) { return a.y < c.y || (a.y == c.y && a.x > c.x); };
  std::sort(left.p.begin(), left.p.begin() + left.count, by_row);
  std::sort(right.p.begin(), right.p.begin() + right.count, by_row_right_first);

  // Both chains hold the top and the bottom row, so each has an edge to start with.
  int li = 1, ri = 1;  // the end of each chain's current edge
  Edge le = EdgeOf(left.p[0], left.p[1], -1.0);
  Edge re = EdgeOf(right.p[0], right.p[1], 1.0);
  for (int32_t y = left.p[0].y; y <= left.p[left.count - 1].y; ++y) {
    Run(XAt(y, le), XAt(y, re), y, colour, hold);
    // On the last row there is no further edge to move on to. Points that are not convex can
    // put two entries of a chain on one row; the flat edge between them is passed on that row,
    // or the chain would follow it away from the polygon.
    while (y == left.p[li].y && li + 1 < left.count) {
      le = EdgeOf(left.p[li], left.p[li + 1], 1.0);
      ++li;
    }
    while (y == right.p[ri].y && ri + 1 < right.count) {
      re = EdgeOf(right.p[ri], right.p[ri + 1], -1.0);
      ++ri;
    }
  }
}

// The corners of the clipped polygon, each once.
struct Corners {
  int count = 0;
  std::array<Point, kMaxPoints> p{};
  void Add(int32_t x, int32_t y) {
    const Point q{W16(x), W16(y)};
    if (std::find(p.begin(), p.begin() + count, q) != p.begin() + count) return;
    // A convex polygon of five points has at most nine corners in the window; points out of
    // order can collect more, and what does not fit is left out.
    if (count < kMaxPoints) p[count++] = q;
  }
};

// Where the polygon's edges cross a horizontal clip line: left of the window, in it, right of it.
struct Crossings {
  bool left = false, inside = false, right = false;
};
}  // namespace

void FillPolygon(uint16_t count, const Point* points, uint8_t colour) {
  Fill(count, points, colour, kAnyColumn, false);
}

void FillClippedPolygon(uint16_t count, const Point* points, uint8_t colour) {
  const int n = std::min<int>(count, kMaxClippedPoints);
  std::array<Point, kMaxClippedPoints> q{};
  std::copy(points, points + n, q.begin());
  std::array<Edge, kMaxClippedPoints> edge{};
  for (int i = 0; i < n; ++i) {
    const Point a = q[i], b = q[(i + 1) % n];
    edge[i].m = static_cast<Real>(W16(a.y - b.y) / (W16(a.x - b.x) + 0.0001L));
    edge[i].c = static_cast<Real>(a.y - static_cast<long double>(edge[i].m) * a.x);
  }
  auto next = [&](int i) { return q[(i + 1) % n]; };

  Corners out;
  // The top and the bottom line: a window corner lies inside the polygon exactly when the
  // polygon's boundary crosses the line on both sides of it.
  auto horizontal = [&](int16_t line, bool (*beyond)(int16_t y, int16_t line)) {
    Crossings s;
    for (int i = 0; i < n; ++i) {
      if (beyond(q[i].y, line) == beyond(next(i).y, line)) continue;
      const long double x = (line - static_cast<long double>(edge[i].c)) / edge[i].m;
      if (x < ClipLeft) {
        s.left = true;
      } else if (x <= ClipRight) {
        s.inside = true;
        out.Add(rt::Round(x), line);
      } else {
        s.right = true;
      }
    }
    if ((s.inside || s.right) && s.left) out.Add(ClipLeft, line);
    if ((s.inside || s.left) && s.right) out.Add(ClipRight, line);
  };
  horizontal(ClipTop, [](int16_t y, int16_t line) { return y < line; });
  horizontal(ClipBottom, [](int16_t y, int16_t line) { return y > line; });

  auto vertical = [&](int16_t line, bool (*beyond)(int16_t x, int16_t line)) {
    for (int i = 0; i < n; ++i) {
      if (beyond(q[i].x, line) == beyond(next(i).x, line)) continue;
      const long double y = static_cast<long double>(edge[i].m) * line + edge[i].c;
      if (ClipTop <= y && y <= ClipBottom) out.Add(line, rt::Round(y));
    }
  };
  vertical(ClipLeft, [](int16_t x, int16_t line) { return x < line; });
  vertical(ClipRight, [](int16_t x, int16_t line) { return x > line; });

  // A polygon wholly inside is filled as given; anything else was cut and rounded.
  bool cut = false;
  for (int i = 0; i < n; ++i) {
    if (q[i].x >= ClipLeft && q[i].x <= ClipRight && q[i].y >= ClipTop && q[i].y <= ClipBottom) {
      out.Add(q[i].x, q[i].y);
    } else {
      cut = true;
    }
  }
  // The corners and their hull lie in the window; holding the runs to it as well makes sure that
  // no slip of an edge's rounding ever writes outside it.
  Fill(static_cast<uint16_t>(out.count), out.p.data(), colour, Columns{ClipLeft, ClipRight}, cut);
}

}  // namespace vga
