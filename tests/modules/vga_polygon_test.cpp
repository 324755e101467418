#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "modules/vga/vga.h"
#include "tests/support/test_support.h"

namespace {
using vga::Point;
using Polygon = std::vector<Point>;
// Row -> (first, last) column of its run.
using Runs = std::map<int, std::pair<int, int>>;

class VgaPolygonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vga::StartUp(vga::kBothBanksClearAll);
    vga::SetVideoMode(0x13);
  }
  const std::vector<uint8_t>& vram() { return pc_.machine().vga.vram(); }
  std::span<uint8_t> edit() { return pc_.machine().vga.video_memory().Edit(); }
  void Clear() { std::ranges::fill(edit(), 0); }
  size_t NonZero() { return vram().size() - std::count(vram().begin(), vram().end(), 0); }
  // The runs of the screen, each row checked to be one unbroken run in `colour`, and nothing
  // beyond the screen's 64000 bytes.
  Runs Drawn(uint8_t colour = 1) {
    Runs runs;
    size_t lit = 0;
    for (int y = 0; y < 200; ++y) {
      int first = -1, last = -1;
      for (int x = 0; x < 320; ++x) {
        const uint8_t v = vram()[y * 320 + x];
        if (v == 0) continue;
        EXPECT_EQ(v, colour) << x << "," << y;
        if (first < 0) first = x;
        last = x;
        ++lit;
      }
      if (first >= 0) runs[y] = {first, last};
    }
    for (const auto& [y, run] : runs) EXPECT_EQ(size_t(run.second - run.first + 1), Count(y)) << "row " << y;
    EXPECT_EQ(NonZero(), lit) << "pixels beyond the screen";
    return runs;
  }
  size_t Count(int y) {
    return 320 - std::count(vram().begin() + y * 320, vram().begin() + y * 320 + 320, 0);
  }
  Runs Fill(const Polygon& p, uint16_t count) {
    Clear();
    vga::FillPolygon(count, p.data(), 1);
    return Drawn();
  }
  Runs Fill(const Polygon& p) { return Fill(p, static_cast<uint16_t>(p.size())); }
  Runs FillClipped(const Polygon& p) {
    Clear();
    vga::FillClippedPolygon(static_cast<uint16_t>(p.size()), p.data(), 1);
    return Drawn();
  }
  static Runs Rect(int x1, int y1, int x2, int y2) {
    Runs r;
    for (int y = y1; y <= y2; ++y) r[y] = {x1, x2};
    return r;
  }

  testing_support::MachineFixture pc_;
};

TEST_F(VgaPolygonTest, FillPolygonTakesThePointsInAnyOrder) {
  struct Case {
    const char* name;
    Polygon points;
  };
  const Case cases[] = {
      {"square", {{10, 10}, {20, 10}, {20, 20}, {10, 20}}},
      {"triangle", {{50, 10}, {90, 60}, {10, 60}}},
      {"pentagon", {{40, 5}, {70, 30}, {60, 80}, {15, 70}, {12, 25}}},
  };
  for (const Case& c : cases) {
    Polygon order = c.points;
    std::sort(order.begin(), order.end(), [](Point a, Point b) { return std::pair(a.x, a.y) < std::pair(b.x, b.y); });
    const Runs first = Fill(order);
    int orders = 0;
    do {
      ASSERT_EQ(Fill(order), first) << c.name << " in order " << orders;
      ++orders;
    } while (std::next_permutation(order.begin(), order.end(),
                                   [](Point a, Point b) { return std::pair(a.x, a.y) < std::pair(b.x, b.y); }));
    EXPECT_GT(orders, 1);
  }
  EXPECT_EQ(Fill(cases[0].points), Rect(10, 10, 20, 20));
  const Runs triangle = Fill(cases[1].points);
  EXPECT_EQ(triangle.begin()->first, 10);
  EXPECT_EQ(triangle.at(10), std::pair(50, 50));  // the top is the single point
  EXPECT_EQ(triangle.at(60), std::pair(10, 90));
  EXPECT_EQ(triangle.rbegin()->first, 60);
  for (const auto& [y, run] : triangle) {  // the sides run from the apex to the bottom corners
    EXPECT_NEAR(run.first, 50 - 40.0 * (y - 10) / 50, 0.51) << y;
    EXPECT_NEAR(run.second, 50 + 40.0 * (y - 10) / 50, 0.51) << y;
  }
}

TEST_F(VgaPolygonTest, FillPolygonEdgeCases) {
  const Polygon triangle{{50, 10}, {90, 60}, {10, 60}};
  struct Case {
    const char* name;
    Polygon points;
    uint16_t count;
    Runs want;
  };
  const Case cases[] = {
      // Only the first 10 of 12 points count: the last two lie far outside the square.
      {"count 12",
       {{10, 10}, {15, 10}, {20, 10}, {20, 15}, {20, 20}, {15, 20}, {10, 20}, {10, 15}, {12, 10}, {20, 12},
        {150, 150}, {0, 190}},
       12,
       Rect(10, 10, 20, 20)},
      // A point repeated or on a straight side changes nothing (it made the side zigzag).
      {"repeated", {{50, 10}, {90, 60}, {90, 60}, {10, 60}, {50, 10}}, 5, Fill(triangle)},
      {"on the top-to-bottom line", {{10, 10}, {30, 15}, {10, 20}, {10, 15}}, 4,
       Fill(Polygon{{10, 10}, {30, 15}, {10, 20}})},
      // No points draw nothing; points on one row draw that row's run, one point one pixel.
      {"no points", {{10, 10}}, 0, {}},
      {"one row", {{30, 7}, {10, 7}, {20, 7}}, 3, Rect(10, 7, 30, 7)},
      {"one point", {{5, 9}}, 1, Rect(5, 9, 5, 9)},
  };
  for (const Case& c : cases) EXPECT_EQ(Fill(c.points, c.count), c.want) << c.name;

  auto& trace = pc_.TracePorts();
  Clear();
  vga::FillPolygon(0, triangle.data(), 1);
  EXPECT_TRUE(trace.empty());
}

TEST_F(VgaPolygonTest, PointsThatAreNotConvexAreWalkedAsGiven) {
  // Corners rounded to pixels leave a quad seen nearly edge on slightly dented; the chains run
  // through the dent instead of around it. Two left points on one row: the flat step between
  // them is taken on that row, and the side goes on from the second (it used to run off at 45
  // degrees from the first).
  struct Case {
    const char* name;
    Polygon points;
    int row;
    std::pair<int, int> run;
  };
  const Case cases[] = {
      {"dent", {{20, 10}, {30, 20}, {20, 30}, {17, 20}, {10, 12}}, 20, {17, 30}},
      {"above the dent", {{20, 10}, {30, 20}, {20, 30}, {17, 20}, {10, 12}}, 16, {13, 26}},
      {"step", {{20, 10}, {10, 20}, {14, 20}, {20, 40}, {30, 25}}, 30, {17, 27}},
      {"step's bottom", {{20, 10}, {10, 20}, {14, 20}, {20, 40}, {30, 25}}, 40, {20, 20}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Fill(c.points).at(c.row), c.run) << c.name;
    EXPECT_EQ(FillClipped(c.points).at(c.row), c.run) << c.name << ", clipped";
  }
}

TEST_F(VgaPolygonTest, TheLongestChainIsWalkedDownToItsLastRowAndNoFurther) {
  // Ten points, all of them on the left side: a parabola from (60, 10) to (60, 109).
  Polygon p;
  for (int i = 0; i < 10; ++i) p.push_back({static_cast<int16_t>(60 - i * (9 - i)), static_cast<int16_t>(10 + 11 * i)});
  const Runs runs = Fill(p);
  ASSERT_EQ(runs.size(), 100u);
  EXPECT_EQ(runs.begin()->first, 10);
  for (const auto& [y, run] : runs) {
    const int i = std::min((y - 10) / 11, 8);
    const double t = (y - p[i].y) / 11.0;
    EXPECT_NEAR(run.first, p[i].x + t * (p[i + 1].x - p[i].x), 0.51) << y;
    EXPECT_EQ(run.second, 60) << y;
  }
  for (const Point& q : p) EXPECT_EQ(runs.at(q.y).first, q.x);
}

TEST_F(VgaPolygonTest, FillClippedPolygonCases) {
  // The triangle's two edges across the top line give (117, 0) and (83, 0); no window corner.
  EXPECT_EQ(FillClipped({{100, -20}, {200, 100}, {0, 100}}), Fill({{117, 0}, {83, 0}, {200, 100}, {0, 100}}));
  // A square around the window yields the window's four corners.
  const Runs window = FillClipped({{-50, -50}, {400, -50}, {400, 300}, {-50, 300}});
  EXPECT_EQ(window, Rect(0, 0, 319, 199));
  // Inside the window the clipped polygon is the polygon.
  EXPECT_EQ(FillClipped({{40, 5}, {70, 30}, {60, 80}, {15, 70}, {12, 25}}),
            Fill({{40, 5}, {70, 30}, {60, 80}, {15, 70}, {12, 25}}));
  // Wholly outside: nothing.
  EXPECT_EQ(FillClipped({{-50, 10}, {-10, 10}, {-30, 60}}), Runs{});
  EXPECT_EQ(FillClipped({{100, 250}, {200, 300}, {50, 400}}), Runs{});
  // Across the top right corner: the corner and the two crossings.
  const Runs corner = FillClipped({{300, -20}, {340, 20}, {300, 20}});
  EXPECT_EQ(corner.at(0), std::pair(300, 319));
  EXPECT_EQ(corner.at(20), std::pair(300, 319));
  EXPECT_EQ(corner.rbegin()->first, 20);
}

TEST_F(VgaPolygonTest, RunsStayInsideTheClipWindow) {
  // Convex quadrilaterals whose clipped corners, rounded to pixels, leave a corner on the line
  // from the top to the bottom point: the chains zigzagged through it, and a run ran out of the
  // window (across banks, even, at the left edge of the screen).
  struct Case {
    int16_t left, right, top, bottom;
    Polygon points;
    Runs want;
  };
  Runs quad;  // from (0, 0) down to (0, 190), the right side through (20, 1) and (300, 150)
  for (int y = 0; y <= 190; ++y) {
    const double right = y == 0 ? 15 : y <= 150 ? 20 + 280.0 * (y - 1) / 149 : 300 - (300 - 0) * (y - 150) / 40.0;
    quad[y] = {0, static_cast<int>(std::lround(right))};
  }
  const Case cases[] = {
      {0, 319, 0, 199, {{1, -3}, {-49, 197}, {300, 150}, {20, 1}}, quad},
      {100, 140, 60, 120, {{170, -246}, {272, -228}, {190, 5}, {86, 122}}, {}},
  };
  for (const Case& c : cases) {
    vga::ClipLeft = c.left, vga::ClipRight = c.right, vga::ClipTop = c.top, vga::ClipBottom = c.bottom;
    const Runs runs = FillClipped(c.points);
    ASSERT_FALSE(runs.empty());
    for (const auto& [y, run] : runs) {
      EXPECT_GE(y, c.top);
      EXPECT_LE(y, c.bottom);
      EXPECT_GE(run.first, c.left) << y;
      EXPECT_LE(run.second, c.right) << y;
    }
    for (const auto& [y, run] : c.want) {
      ASSERT_TRUE(runs.count(y)) << y;
      EXPECT_EQ(runs.at(y).first, run.first) << y;
      EXPECT_NEAR(runs.at(y).second, run.second, 1) << y;
    }
    if (c.want.empty()) {  // a thin wedge along the window's left side, from row 60 to 106
      EXPECT_EQ(runs.begin()->first, 60);
      EXPECT_EQ(runs.rbegin()->first, 106);
      for (const auto& [y, run] : runs) {
        EXPECT_EQ(run.first, 100) << y;
        EXPECT_NEAR(run.second, y <= 61 ? 140 : 140 - 40.0 * (y - 61.25) / 45, 1) << y;
      }
    }
  }
}

TEST_F(VgaPolygonTest, TheClippedPointListNeverOutgrowsItsRoom) {
  // Five points out of order, a pentagram across the window, would collect more corners than
  // there is room for; repeated ones are dropped as they come, and what does not fit is left out.
  Polygon star;
  for (int k = 0; k < 5; ++k) {
    const double a = (k * 2 % 5) * 2 * M_PI / 5 + 6 * M_PI / 180;
    star.push_back({static_cast<int16_t>(std::lround(160 + 250 * std::sin(a))),
                    static_cast<int16_t>(std::lround(100 - 250 * std::cos(a)))});
  }
  const Runs runs = FillClipped(star);
  EXPECT_GT(runs.size(), 100u);
  // And a convex polygon whose corners on the window's border are collected more than once.
  const Polygon border{{100, 60}, {318, -40}, {320, 140}, {0, 199}, {-40, 200}};
  const Runs once = FillClipped(border);
  EXPECT_EQ(once.at(199).first, 0);
  EXPECT_EQ(once.rbegin()->first, 199);
}

}  // namespace
