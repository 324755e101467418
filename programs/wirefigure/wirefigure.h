// Rotating figure: a sixteen-vertex figure of 22 edges turns like the cube of wirecube, in
// 640 x 350 with two pages: each frame is drawn on the hidden page and then shown.
#pragma once

#include <array>
#include <cstdint>

#include "platform/runtime.h"

namespace wirefigure {

using rt::Real;

constexpr int kVertices = 16;
// Indexed 1..16; element 0 is unused.
extern std::array<Real, kVertices + 1> X, Y, Z, AngleXY, AngleXZ, AngleZY, Radius;
extern uint8_t ActivePage;  // the page drawn in the current frame
extern int16_t GraphDriver, GraphMode;

void SetUp();  // ends the program with exit code 1 when graphics cannot start
void SetupObject();
void DrawEdge(int a, int b);
void DrawEdges();
// Draws on the other page, shows it and waits for one vertical refresh.
void Frame();
void Main();

}  // namespace wirefigure
