// The maze's world: the map, the camera, the tables and the set-up.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "modules/mouse/mouse.h"
#include "modules/vga/vga.h"
#include "platform/runtime.h"
#include "programs/maze/images.h"
#include "programs/maze/maze.h"

namespace maze {

rt::Real HorizontalFov, VerticalFov, TurnStep;
bool TexturedWalls, TexturedFloor, FisheyeCorrection;
rt::Real EyeHeight;
std::array<uint8_t, kMapWidth * kMapHeight> MazeMap;
bool Quit;

rt::Real CameraX, CameraY;
rt::Real Heading;
bool MousePresent;
int16_t MouseX, MouseY;
bool LeftButton, RightButton;
int16_t LastMouseX;
int16_t MouseHomeY;
std::array<float, kTableSize> SineTable;
std::array<float, kTableSize> CosineTable;
std::array<float, 100> FloorDistance;

namespace {
// One line per ix, iy = 0..11 from left to right.
constexpr std::array<uint8_t, kMapWidth * kMapHeight> kMaze = {
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  //
    1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1,  //
    1, 0, 1, 0, 1, 1, 0, 1, 1, 1, 0, 1,  //
    1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1,  //
    1, 0, 1, 1, 0, 1, 1, 1, 1, 1, 0, 1,  //
    1, 0, 0, 1, 0, 1, 0, 0, 0, 1, 0, 1,  //
    1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1,  //
    1, 1, 0, 1, 1, 0, 1, 1, 1, 0, 1, 1,  //
    1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1,  //
    1, 0, 1, 1, 1, 0, 1, 0, 1, 0, 0, 1,  //
    1, 0, 0, 0, 1, 1, 1, 0, 1, 1, 0, 1,  //
    1, 0, 1, 0, 1, 1, 0, 0, 0, 0, 0, 1,  //
    1, 0, 1, 0, 0, 0, 0, 1, 1, 1, 0, 1,  //
    1, 0, 1, 1, 0, 0, 1, 1, 1, 1, 0, 1,  //
    1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 1,  //
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  //
};

// The values the program is loaded with. Restored at every set-up so that the set-up can run
// again in the same process (tests do).
void LoadTimeValues() {
  HorizontalFov = 75;
  VerticalFov = 40;
  TurnStep = 4;
  TexturedWalls = true;
  TexturedFloor = true;
  FisheyeCorrection = false;
  EyeHeight = 0.2;
  MazeMap = kMaze;
  Quit = false;
  MousePresent = false;
  MouseX = MouseY = 0;
  LeftButton = RightButton = false;
  LastMouseX = 0;
  MouseHomeY = 0;
}

// There is no range reduction: callers keep 0 <= x * 500 < 3143. The clamp only keeps a
// stray angle from reading outside the table.
int TableIndex(float x) {
  const long double i = static_cast<long double>(x) * 500;
  if (!(i >= 0)) return 0;
  if (i >= kTableSize) return kTableSize - 1;
  return rt::Trunc(i);
}
}  // namespace

uint8_t Cell(int32_t ix, int32_t iy) {
  if (ix < 0 || ix >= kMapWidth || iy < 0 || iy >= kMapHeight) return 1;
  return MazeMap[static_cast<size_t>(ix * kMapHeight + iy)];
}

float FastSin(float x) { return SineTable[static_cast<size_t>(TableIndex(x))]; }
float FastCos(float x) { return CosineTable[static_cast<size_t>(TableIndex(x))]; }

rt::Real GuardedTan(rt::Real x) {
  const rt::Real s = std::sin(x), c = std::cos(x);
  if (c == 0) return s < 0 ? -99999 : 99999;
  return s / c;
}

void SetUp() {
  LoadTimeValues();
  for (int i = 0; i < kTableSize; ++i) SineTable[i] = static_cast<float>(std::sin(i / 500.0L));
  for (int i = 0; i < kTableSize; ++i) CosineTable[i] = static_cast<float>(std::cos(i / 500.0L));

  MousePresent = false;
  if (mouse::MouseSoftReset()) MousePresent = mouse::MouseReset();
  if (!MousePresent) rt::WriteLn("keine Maus?!");

  vga::SetVideoMode(19);
  // Page 2 starts at byte 65536, the first byte of bank 1 (the start counts 4-byte units).
  vga::PageStart2 = 16384;
  vga::SetBank(1);
  vga::ClearScreen();
  vga::SetBank(0);
  vga::ClearScreen();

  CameraX = 2.5;
  CameraY = 1.5;
  Heading = std::numbers::pi / 18000;
  HorizontalFov = HorizontalFov * std::numbers::pi / 180;
  VerticalFov = VerticalFov * std::numbers::pi / 180;
  TurnStep = TurnStep * std::numbers::pi / 180;

  if (MousePresent) {
    mouse::MouseSetRange(0, 0, 1079, 100);
    MouseHomeY = static_cast<int16_t>(100 - rt::Round(EyeHeight * 100 / 0.25L));
    mouse::MouseMoveTo(719, MouseHomeY);
  }

  LoadWallPalette();
  LoadFloorPalette();

  for (int p = 1; p <= 100; ++p)
    FloorDistance[p - 1] = static_cast<float>(EyeHeight / GuardedTan(p * VerticalFov / 200));
}

}  // namespace maze
