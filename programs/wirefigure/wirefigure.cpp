#include "programs/wirefigure/wirefigure.h"

#include <utility>

#include "modules/wire3d/wire3d.h"
#include "modules/wireframe/wireframe.h"
#include "platform/bgi/graph.h"
#include "platform/pc.h"
#include "platform/settings.h"

namespace wirefigure {

std::array<Real, kVertices + 1> X, Y, Z, AngleXY, AngleXZ, AngleZY, Radius;
uint8_t ActivePage;
int16_t GraphDriver, GraphMode;

namespace {
// A flat outline 1..8 at y = -20, a quadrilateral 9..12 at y = 40 joined to it, and two raised
// tips 13, 14 and 15, 16 at the ends of the outline.
constexpr Real kFigure[kVertices + 1][3] = {
    {0, 0, 0},        {15, -20, -100}, {120, -20, 30}, {120, -20, 50}, {20, -20, 30},   {-20, -20, 30},
    {-120, -20, 50},  {-120, -20, 30}, {-15, -20, -100}, {15, 40, -20}, {15, 40, 20},   {-30, 40, 20},
    {-30, 40, -20},   {133, -5, 34},   {133, -5, 54},  {-133, -5, 34}, {-133, -5, 54}};
constexpr std::pair<int, int> kEdges[] = {{1, 2},  {9, 10},  {2, 3},  {10, 11}, {3, 4},  {11, 12},
                                          {4, 5},  {12, 9},  {5, 6},  {6, 7},   {2, 13}, {7, 15},
                                          {7, 8},  {13, 14}, {15, 16}, {8, 1},  {14, 3}, {16, 6},
                                          {1, 9},  {4, 10},  {8, 12}, {5, 11}};
// The panels 100 lines higher than on a 480-line screen, to fit 350 lines.
constexpr wireframe::PanelRows kRows = {{160, 240, 320}, {165, 245, 325}};

void WaitForRefresh() {
  while (pc::In(0x3DA) & 0x08) {
  }
  while (!(pc::In(0x3DA) & 0x08)) {
  }
}
}  // namespace

void SetupObject() {
  for (int i = 1; i <= kVertices; ++i) {
    X[i] = kFigure[i][0];
    Y[i] = kFigure[i][1];
    Z[i] = kFigure[i][2];
  }
}

void SetUp() {
  GraphDriver = bgi::VGA;
  GraphMode = bgi::VGAMed;  // 640 x 350, two pages
  bgi::InitGraph(GraphDriver, GraphMode, pc::CurrentSettings().bgi_dir);
  if (bgi::GraphResult() != bgi::grOk) rt::Halt(1);
  SetupObject();
  for (int i = 1; i <= kVertices; ++i) wire3d::PointToAngles(X[i], Y[i], Z[i], AngleXY[i], AngleXZ[i], AngleZY[i], Radius[i]);
  wireframe::StartPhases();
  ActivePage = 0;
}

void DrawEdge(int a, int b) { wireframe::DrawEdge(X[a], Y[a], Z[a], X[b], Y[b], Z[b]); }

void DrawEdges() {
  for (const auto& [a, b] : kEdges) DrawEdge(a, b);
}

void Frame() {
  wireframe::AdvancePhases();
  ActivePage = static_cast<uint8_t>(1 - ActivePage);
  bgi::SetActivePage(ActivePage);
  bgi::ClearDevice();
  for (int i = 1; i <= kVertices; ++i)
    wireframe::TurnVertex(X[i], Y[i], Z[i], AngleXY[i], AngleXZ[i], AngleZY[i], Radius[i]);
  DrawEdges();
  wireframe::DrawPlots(kRows, X[1], Y[1], Z[1]);
  bgi::SetVisualPage(ActivePage);
  // The loop makes no pause of its own: the drawing alone set its pace, and one vertical
  // refresh per frame stands in for it.
  WaitForRefresh();
}

void Main() { wireframe::RunUntilKey(SetUp, Frame); }

}  // namespace wirefigure
