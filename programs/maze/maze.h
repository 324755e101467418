// Maze walk: a first-person view of a 16 x 12 grid maze, cast column by column on two pages
// in two banks, with a small top-down map. Mouse or arrow keys turn and walk; Enter switches
// between textured and plain drawing; Esc ends.
#pragma once

#include <array>
#include <cstdint>

#include "platform/runtime.h"

namespace maze {

constexpr int kMapWidth = 16;   // ix = 0..15
constexpr int kMapHeight = 12;  // iy = 0..11
constexpr int kTableSize = 3143;
constexpr int kFloorFirstRow = 100;  // FloorDistance covers rows 100..199

// --- World (world.cpp) ---------------------------------------------------------------------------
extern rt::Real HorizontalFov;  // degrees when loaded, radians after SetUp
extern rt::Real VerticalFov;
extern rt::Real TurnStep;
extern bool TexturedWalls;
extern bool TexturedFloor;
extern bool FisheyeCorrection;
extern rt::Real EyeHeight;
// Byte of cell (ix, iy) at ix * 12 + iy.
extern std::array<uint8_t, kMapWidth * kMapHeight> MazeMap;
extern bool Quit;

extern rt::Real CameraX, CameraY;
extern rt::Real Heading;
extern bool MousePresent;
extern int16_t MouseX, MouseY;
extern bool LeftButton, RightButton;
extern int16_t LastMouseX;
extern int16_t MouseHomeY;
extern std::array<float, kTableSize> SineTable;
extern std::array<float, kTableSize> CosineTable;
// Horizontal distance to the floor point seen on row kFloorFirstRow + i.
extern std::array<float, 100> FloorDistance;

// The cell holding world point (ix, iy); every cell outside the grid reads as wall, which keeps
// rays finite and the mouse walk out of places the keyboard reached.
uint8_t Cell(int32_t ix, int32_t iy);

float FastSin(float x);
float FastCos(float x);
rt::Real GuardedTan(rt::Real x);

void SetUp();

// --- Renderer (render.cpp) -----------------------------------------------------------------------
// Draws the 320 columns and the map into the bank that is selected (the page being composed).
void DrawView();
void DrawWallColumn(int16_t col, int32_t top, int32_t bottom, rt::Real u);
void DrawFloorColumn(int16_t col, int32_t row0, float angle);
void DrawOverviewMap();

// --- Frame cycle (frame.cpp) ---------------------------------------------------------------------
void MazeFrame();
void Main();

}  // namespace maze
