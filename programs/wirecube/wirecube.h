// Rotating cube: a cube with its four space diagonals turns about all three axes at once in
// 640 x 480, below it three curves of the phases, at the top the coordinates of vertex 0.
#pragma once

#include <array>
#include <cstdint>

#include "platform/runtime.h"

namespace wirecube {

using rt::Real;

constexpr int kVertices = 8;
extern std::array<Real, kVertices> X, Y, Z, AngleXY, AngleXZ, AngleZY, Radius;
extern int16_t GraphDriver, GraphMode;

// Graphics (ends the program with exit code 1 when it cannot start), the cube and its angles.
void SetUp();
void SetupObject();
// Turn, pause 10 ms, clear, draw.
void Frame();
void DrawEdges();
void Main();

}  // namespace wirecube
