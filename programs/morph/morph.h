// Cube to sphere: a cube of 6 x 16 quadrilaterals, lit by one point light, drawn flat-shaded
// back to front (or as a wireframe) after every key. The arrows and '+'/'-' turn it, 't' morphs
// it a step towards the sphere or back, 'f' switches to the wireframe and back, Enter or Esc
// ends.
#pragma once

#include <array>
#include <cstdint>

#include "modules/vectors/vectors.h"
#include "modules/vga/vga.h"
#include "platform/runtime.h"

namespace morph {

using vectors::Vector3;

constexpr int kPoints = 150;  // 6 faces of 5 x 5 grid points
constexpr int kQuads = 96;    // 6 faces of 4 x 4 cells

struct DrawQuad {
  std::array<vga::Point, 4> Corners;
  float Depth;   // mean distance of the corners from the eye
  uint8_t Shade;  // 0..63, a grey
  bool Visible;
};

// Settings.
extern int16_t MaxX, MaxY;
extern bool Filled;
extern Vector3 Position;   // centre of the view window
extern Vector3 Direction;  // towards the object
extern rt::Real EyeDistance;
extern rt::Real ViewWidth;
extern Vector3 LightPosition;
extern Vector3 ObjectCentre;
extern rt::Real TurnYZ, TurnXZ, TurnXY;
extern uint16_t MorphStep;  // 10: cube, 0: sphere
extern bool MorphGrowing;

// The camera, placed for every frame.
extern Vector3 Right, Up, Corner, Eye;

// The object.
extern std::array<Vector3, kPoints> Points;
extern std::array<float, kPoints> PointLength;
extern std::array<std::array<uint8_t, 4>, kQuads> Quads;
extern std::array<vga::Point, kPoints> ScreenPoints;
extern std::array<float, kPoints> EyeDistances;
extern std::array<DrawQuad, kQuads> DrawList;
extern bool Quit;

void BuildObject();
void PlaceCamera();
void ProjectPoints();
Vector3 QuadNormal(int q, Vector3 centre);
void DrawObject();
void HandleKey();
void Main();

}  // namespace morph
