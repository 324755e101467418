// Cloud flight: the ring's flight camera through 1500 points drawn as soft glowing spots whose
// light adds up, on one page of mode 19.
#pragma once

#include <array>
#include <cstdint>

#include "modules/vectors/vectors.h"

namespace cloud {

constexpr uint16_t CloudSize = 100;
constexpr int kPoints = 1500;

// Indexed 1..1500; element 0 is unused.
extern std::array<vectors::RealVector3, kPoints + 1> CloudPoints;
extern std::array<vectors::Real, kPoints + 1> SpotX;
extern std::array<vectors::Real, kPoints + 1> SpotY;
extern std::array<vectors::Real, kPoints + 1> SpotDepth;  // -1: not drawn this frame

// Mouse detection and the whole set-up; false (after "Maus?") when there is no mouse.
bool SetUp();
void ProjectCloud();
// Light b added to the pixel: saturates at 63.
void AddLight(int16_t x, int16_t y, vectors::Real b);
void DrawSpot(vectors::Real x, vectors::Real y, vectors::Real depth);
// DrawSpot for every point with a depth, in their order.
void DrawSpots();
void Frame();
void Main();

// Faster equivalents that may stand in for the plain procedures above (fast.cpp): each gives the
// same results and makes the same accesses in the same order. An empty entry leaves the plain
// procedure to run. The program installs FastEquivalents() at start-up, nothing under --plain.
struct FastPaths {
  void (*project_cloud)() = nullptr;
  void (*draw_spots)() = nullptr;
};
extern FastPaths Fast;
FastPaths FastEquivalents();

}  // namespace cloud
