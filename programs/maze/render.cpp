// The maze renderer: one ray per screen column through the grid, then the ceiling, the floor
// and the wall of that column, then the overview map. Everything goes into the bank that is
// selected, which is the bank of the page being composed.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "modules/vga/vga.h"
#include "platform/pc.h"
#include "platform/runtime.h"
#include "programs/maze/images.h"
#include "programs/maze/maze.h"

namespace maze {

namespace {
constexpr uint16_t kWindow = 0xA000;
// Intermediate expressions are evaluated in extended precision and rounded when stored.
using X = long double;
constexpr X kPi = std::numbers::pi_v<long double>;
constexpr X kTwoPi = 2 * kPi;

void Store(int32_t x, int32_t y, uint8_t colour) {
  pc::PokeB(kWindow, static_cast<uint16_t>(static_cast<uint32_t>(y * 320 + x)), colour);
}

// Non-negative remainder: an index into an image can never fall outside it.
int32_t Wrap(int32_t i, int32_t n) { return ((i % n) + n) % n; }

struct Hit {
  float d = 99999;
  float crossing = 0;  // the last crossing the pass computed
};

// One pass of the grid walk. The ray is along = t * across + b; the pass crosses the lines
// along = integer in direction s and stops at the first solid cell beyond one, or after 16
// lines. Pass A walks rows (along = y, across = x), pass B columns (along = x, across = y, t
// already inverted).
enum class Lines { kRows, kColumns };

Hit CrossLines(Lines lines, float t, int s) {
  const bool rows = lines == Lines::kRows;
  const rt::Real along = rows ? CameraY : CameraX;
  const rt::Real across = rows ? CameraX : CameraY;
  const float limit = rows ? kMapWidth : kMapHeight;
  Hit hit;
  const float b = static_cast<float>(along - static_cast<X>(across) * t);
  const int32_t start = rt::Trunc(along);
  int32_t current = start;
  bool found = false;
  do {
    const int32_t line = s == 1 ? current + 1 : current;
    const float crossing = static_cast<float>((static_cast<X>(line) - b) / t);
    hit.crossing = crossing;
    // The cell is looked up only for a crossing inside the map (far ones do not fit an integer).
    auto solid = [&] {
      const int32_t c = rt::Trunc(crossing);
      return (rows ? Cell(c, current + s) : Cell(current + s, c)) == 1;
    };
    if (crossing > 0 && crossing < limit && solid()) {
      found = true;
      const X d_across = crossing - static_cast<X>(across), d_along = line - static_cast<X>(along);
      hit.d = static_cast<float>(std::sqrt(d_across * d_across + d_along * d_along));
    }
    current += s;
  } while (!found && std::abs(start - current) <= 15);
  return hit;
}

void DrawColumn(int16_t col) {
  float a = static_cast<float>(Heading - (col - 160) / 320.0L * HorizontalFov);
  if (a < 0) a = static_cast<float>(a + kTwoPi);
  if (a > kTwoPi) a = static_cast<float>(a - kTwoPi);

  float t = static_cast<float>(GuardedTan(a));
  if (t == 0) t = 0.00001f;
  const Hit rows = CrossLines(Lines::kRows, t, a < kPi ? 1 : -1);
  t = 1 / t;
  const Hit columns = CrossLines(Lines::kColumns, t, a < kPi / 2 ? 1 : a <= 3 * kPi / 2 ? -1 : 1);

  float d, u;
  uint8_t wall_colour, edge_colour;
  if (columns.d < rows.d) {
    d = columns.d, u = columns.crossing, wall_colour = 15, edge_colour = 9;
  } else {
    d = rows.d, u = rows.crossing, wall_colour = 12, edge_colour = 15;
  }
  if (FisheyeCorrection) d = static_cast<float>(static_cast<X>(d) * std::cos(std::fabs(a - static_cast<X>(Heading))));
  if (d == 0) d = 0.00001f;

  // Kept in 32 bits: a camera pressed against a wall (the keyboard ignores walls) gives rows
  // beyond the 16-bit range, and the column then simply stays covered by the wall.
  const rt::Real s = std::sin(VerticalFov) * static_cast<X>(d);
  int32_t top = 100 - rt::Round((0.25L - EyeHeight) * 100 / s);
  int32_t bottom = rt::Round(EyeHeight * 100 / s) + 100;

  if (top >= 1) vga::VerticalLine(static_cast<uint16_t>(col), 0, static_cast<uint16_t>(top), 9);
  if (bottom < 199) {
    if (TexturedFloor) {
      DrawFloorColumn(col, bottom, a);
    } else {
      vga::VerticalLine(static_cast<uint16_t>(col), static_cast<uint16_t>(bottom), 199, 15);
    }
  }
  if (TexturedWalls) {
    DrawWallColumn(col, top, bottom, rt::Frac(static_cast<rt::Real>(u)));
  } else {
    top = std::max(top, 0);
    bottom = std::min(bottom, 199);
    vga::VerticalLine(static_cast<uint16_t>(col), static_cast<uint16_t>(top),
                      static_cast<uint16_t>(bottom), wall_colour);
    Store(col, top, edge_colour);
    Store(col, bottom, edge_colour);
  }
}

// The map's shapes, drawn like PutPixel, FillRect and SlopeLine but into the window of the bank
// that is selected, so that the map lands in the page being composed (those three address video
// memory absolutely and know nothing of pages).
void MapPixel(int32_t x, int32_t y, uint8_t colour) {
  const uint32_t linear = static_cast<uint32_t>(static_cast<uint16_t>(y)) * vga::ScreenWidth +
                          static_cast<uint16_t>(x);
  pc::PokeB(kWindow, static_cast<uint16_t>(linear), colour);
}

void MapFillRect(int32_t x, int32_t y, int32_t w, int32_t h, uint8_t colour) {
  for (int32_t row = y; row <= y + h; ++row)
    for (int32_t i = x; i <= x + w; ++i) MapPixel(i, row, colour);
}

void MapSlopeLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour) {
  vga::SlopeLinePoints(x1, y1, x2, y2, [colour](int32_t x, int32_t y) { MapPixel(x, y, colour); });
}

// Map coordinates of a camera far outside the maze still fit the 16-bit line drawer.
int16_t Clamp16(int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, -30000, 30000)); }
}  // namespace

void DrawWallColumn(int16_t col, int32_t top, int32_t bottom, rt::Real u) {
  const int32_t h = bottom - top;
  if (h >= 0 && h <= 7) {
    vga::VerticalLine(static_cast<uint16_t>(col), static_cast<uint16_t>(top),
                      static_cast<uint16_t>(bottom), 43);
    return;
  }
  const Image image = h <= 25 && h >= 8 ? SmallWallImage() : WallImage();
  const int32_t w = image.width, ih = image.height, size = w * ih;
  // Eight repeats across a cell face, three over the wall's height.
  const int32_t tu = rt::Round(rt::Frac(static_cast<long double>(u) * 8) * w);
  const int32_t first = top < 0 ? -top : 0;
  const int32_t last = bottom > 199 ? 199 - top : h;
  for (int32_t k = first; k <= last; ++k) {
    const int32_t tv = rt::Round(rt::Frac(static_cast<long double>(k) / h * 3) * ih);
    // tu and tv may reach the width and height: the reduction wraps them onto the next row or
    // back to the first.
    Store(col, top + k, image.pixels[Wrap(tv * w + tu, size)]);
  }
}

void DrawFloorColumn(int16_t col, int32_t row0, float angle) {
  const Image floor = FloorImage();
  const float c = FastCos(angle), s = FastSin(angle);
  // row0 is a wall's bottom row, never above the horizon; the max only guards the table.
  for (int32_t row = std::max(row0, kFloorFirstRow); row <= 199; ++row) {
    const float distance = FloorDistance[static_cast<size_t>(row - kFloorFirstRow)];
    const float fx = static_cast<float>(CameraX + static_cast<X>(c) * distance);
    const float fy = static_cast<float>(CameraY + static_cast<X>(s) * distance);
    // One repeat per cell along x, two along y.
    const auto tu = static_cast<int16_t>(rt::Trunc(rt::Frac(static_cast<X>(fx)) * 200));
    const auto tv = static_cast<int16_t>(rt::Trunc(rt::Frac(rt::Frac(static_cast<X>(fy)) * 2) * 97));
    // The 16-bit wrap-around decides the pattern at negative coordinates.
    const auto index = static_cast<uint16_t>(tv * 200 + tu);
    Store(col, row, floor.pixels[index % (floor.width * floor.height)]);
  }
}

void DrawOverviewMap() {
  for (int iy = 0; iy < kMapHeight; ++iy)
    for (int ix = 0; ix < kMapWidth; ++ix)
      if (const uint8_t v = Cell(ix, iy); v != 0) MapFillRect(50 + 5 * ix, 60 - 5 * iy, 5, 5, v);
  const int32_t px = Clamp16(rt::Round(CameraX * 5) + 50);
  const int32_t py = Clamp16(65 - rt::Round(CameraY * 5));
  for (const rt::Real e : {Heading - HorizontalFov / 2, Heading + HorizontalFov / 2})
    MapSlopeLine(static_cast<int16_t>(px), static_cast<int16_t>(py),
                 static_cast<int16_t>(px + rt::Round(std::cos(e) * 20)),
                 static_cast<int16_t>(py - rt::Round(std::sin(e) * 20)), 7);
  MapPixel(px, py, 10);
}

void DrawView() {
  for (int16_t col = 0; col < 320; ++col) DrawColumn(col);
  DrawOverviewMap();
}

}  // namespace maze
