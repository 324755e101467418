// Bouncing ball: 15 ray-traced frames of a ball falling onto a checkered floor and squashing,
// stored in extended memory and replayed forwards and backwards while the ball's colours fade
// between a blue and a green scheme. Any key aborts the rendering, Esc ends the replay.
#pragma once

#include <array>
#include <cstdint>

#include "modules/vectors/vectors.h"
#include "platform/runtime.h"

namespace bounce {

using rt::Real;
using vectors::RealVector3;

// --- Ray tracer (tracer.cpp) ---------------------------------------------------------------------
extern RealVector3 LightPosition;
extern RealVector3 Position;   // centre of the view window
extern RealVector3 Direction;  // normalised in place by PlaceCamera
extern Real EyeDistance;
extern Real ViewWidth;
extern Real ViewAspect;
extern Real BallRadius;
extern Real BallHeight;
extern RealVector3 BallCentre;  // (0, 0, BallHeight), taken over by RenderFrame
extern RealVector3 BallScale;
extern Real FloorHeight;
extern RealVector3 Right, Up, Corner, Eye;

// Puts the scene back to its start values (tests render several scenes in one process).
void ResetScene();

void PlaceCamera();
// Draws one frame with PutPixel, row by row; a key after a row ends the program (LeaveRendering).
void RenderFrame();
uint8_t TracePixel(const RealVector3& origin, const RealVector3& direction);
// The ball's colour where a ray meets it at h, in the ball's own frame.
uint8_t BallColour(const RealVector3& h);
bool InShadow(const RealVector3& p);
Real ContactShade(const RealVector3& p);
// Minus the arc cosine, found by a step search; outside -1..1 it ends the program.
Real ArcCos(Real x);

// Faster equivalents that may stand in for the plain procedures above (fast.cpp): each gives the
// same results and makes the same accesses in the same order. An empty entry leaves the plain
// procedure to run. The program installs FastEquivalents() at start-up, nothing under --plain.
struct FastPaths {
  void (*render_frame)() = nullptr;
  Real (*arc_cos)(Real x) = nullptr;  // for -1 < x < 1
};
extern FastPaths Fast;
FastPaths FastEquivalents();

// --- Recording and replay (bounce.cpp) -----------------------------------------------------------
constexpr uint32_t FrameSize = 64000;
constexpr int FrameTotal = 15;

// PaletteTable[k] for k = 1..100 (element 0 is unused): entries 0..127 as red, green, blue.
using Palette = std::array<std::array<uint8_t, 3>, 128>;
extern std::array<Palette, 101> PaletteTable;

void SetStartPalette();
void ComputePaletteTable();
// Height and stretch of the ball in frame p (1..15).
void AnimateBall(int p);
// A key during the rendering: text mode, the block released without a word, exit code 0.
[[noreturn]] void LeaveRendering();

void PrepareMemory();
void RecordFrames();
void PlayFrames();
void ReleaseMemory();
void Main();

}  // namespace bounce
