// Star-field flight: 3500 stars flown through at constant speed, each frame the sum of several
// exposures (motion blur), recorded into extended memory and then replayed in a loop.
// '+' and '-' change the exposures per frame while recording; any other key ends the
// recording; any key ends the replay after the pass it falls in.
#pragma once

#include <array>
#include <cstdint>

#include "modules/vectors/vectors.h"
#include "platform/runtime.h"

namespace starfield {

using rt::Real;
using vectors::Vector3;

constexpr int kStars = 3500;
constexpr int kMaxProjected = 1759;
constexpr uint32_t kFrameBytes = 64000;

struct Star {
  int16_t x, y, z;
};
struct ProjectedStar {
  float x, y, depth;  // screen column, screen row, distance from the eye along Direction
};

// Settings.
extern Vector3 Position;
extern Vector3 Direction;
extern Real EyeDistance;
extern Real ViewWidth;
extern Real Speed;
extern uint8_t SubSteps;

// Camera: the view window's edges, its corner at u = v = 0, the eye.
extern Vector3 Right, Up, Corner, Eye;

// Indexed 1..kStars and 1..kMaxProjected, as the loops count; element 0 is unused.
extern std::array<Star, kStars + 1> Stars;
extern std::array<ProjectedStar, kMaxProjected + 1> Projected;
extern int ProjectedCount;

extern uint16_t FrameCount;
extern uint16_t MaxFrames;
extern bool QuitRequested;
extern uint8_t SubStep;

// Puts every setting and counter back to its start value (the program starts so).
void ResetState();

// Faster equivalents that may stand in for the plain procedures (fast.cpp): each gives the same
// results and makes the same accesses in the same order. An empty entry leaves the plain
// procedure to run. The program installs FastEquivalents() at start-up, nothing under --plain.
struct FastPaths {
  void (*project_stars)() = nullptr;
  void (*draw_projected)() = nullptr;
};
extern FastPaths Fast;
FastPaths FastEquivalents();  // the best of fast.cpp on this CPU

// A column of ProjectStars' 3x3 system, and its determinants.
struct Column {
  Real x, y, z;
};
// The determinant of the columns (a, b, c), formed in extended precision and stored as a Real.
Real Det(const Column& a, const Column& b, const Column& c);

void SetupScene();
void SetupCamera();
void PlaceViewWindow();
void ProjectStars();
bool IsAhead(Vector3 d);
void DrawProjected();
void DrawStar(Real x, Real y, Real s, Real depth);
void EndFrame();

// One recorded frame: exposures, key, store. The recording repeats it while this says so.
void RecordFrame();
bool RecordingGoesOn();
void Record();
// Passes over the stored frames until a key is waiting after one.
void Replay();
void Main();

}  // namespace starfield
