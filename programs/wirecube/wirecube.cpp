/*
 * Turns a wireframe cube by keeping angles and a radius for each vertex beside its coordinates.
 * SetUp opens graphics, loads the corners and derives those angles from them, so it must come
 * before Frame. Frame advances the phases, updates the shared coordinate arrays through
 * TurnVertex, then redraws the edges and plots from them.
 */
#include "programs/wirecube/wirecube.h"

#include <utility>

#include "modules/wire3d/wire3d.h"
#include "modules/wireframe/wireframe.h"
#include "platform/bgi/graph.h"
#include "platform/settings.h"

namespace wirecube {

std::array<Real, kVertices> X, Y, Z, AngleXY, AngleXZ, AngleZY, Radius;
int16_t GraphDriver, GraphMode;

namespace {
// kEdges depends on this order: 0 to 3 go round the face z = 100, and i + 4 lies opposite i at z =
// -100. Diagonal {0, 6} thus joins (100, 100, 100) to (-100, -100, -100).
constexpr Real kCube[kVertices][3] = {{100, 100, 100},  {-100, 100, 100},  {-100, -100, 100},
                                      {100, -100, 100}, {100, 100, -100},  {-100, 100, -100},
                                      {-100, -100, -100}, {100, -100, -100}};
// The twelve edges, then the four space diagonals.
constexpr std::pair<int, int> kEdges[] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6}, {6, 7}, {7, 4},
                                          {4, 0}, {5, 1}, {6, 2}, {7, 3}, {0, 6}, {1, 7}, {2, 4}, {3, 5}};
constexpr wireframe::PanelRows kRows = {{260, 340, 420}, {265, 345, 425}};
}  // namespace

void SetupObject() {
  for (int i = 0; i < kVertices; ++i) {
    X[i] = kCube[i][0];
    Y[i] = kCube[i][1];
    Z[i] = kCube[i][2];
  }
}

void SetUp() {
  GraphDriver = bgi::Detect;  // the library picks the mode: 640 x 480 on a VGA
  GraphMode = 0;
  bgi::InitGraph(GraphDriver, GraphMode, pc::CurrentSettings().bgi_dir);
  if (bgi::GraphResult() != bgi::grOk) rt::Halt(1);
  SetupObject();
  for (int i = 0; i < kVertices; ++i) wire3d::PointToAngles(X[i], Y[i], Z[i], AngleXY[i], AngleXZ[i], AngleZY[i], Radius[i]);
  wireframe::StartPhases();
}

void DrawEdges() {
  for (const auto& [a, b] : kEdges) wireframe::DrawEdge(X[a], Y[a], Z[a], X[b], Y[b], Z[b]);
}

void Frame() {
  wireframe::AdvancePhases();
  // Turned while the previous picture is still shown.
  for (int i = 0; i < kVertices; ++i) wireframe::TurnVertex(X[i], Y[i], Z[i], AngleXY[i], AngleXZ[i], AngleZY[i], Radius[i]);
  // Keeps the finished picture up a little longer, since the clear below wipes it.
  rt::Delay(10);
  bgi::ClearDevice();
  DrawEdges();
  wireframe::DrawPlots(kRows, X[0], Y[0], Z[0]);
}

void Main() { wireframe::RunUntilKey(SetUp, Frame); }

}  // namespace wirecube
