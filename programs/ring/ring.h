// Ring flight: a wireframe ring of 100 square sections around the start point, flown through
// with the mouse on two pages of the unchained mode; lines darken with distance.
#pragma once

#include <array>
#include <cstdint>

#include "modules/vectors/vectors.h"

namespace ring {

constexpr int kSections = 100;
constexpr int kPoints = 4 * kSections;
constexpr int16_t kNotDrawable = -1000;
// Points farther than this from the eye along some axis are not projected.
constexpr vectors::Real kFarLimit = 1000;

// Section i owns points 4i..4i+3: inner top, inner bottom, outer bottom, outer top.
extern std::array<vectors::RealVector3, kPoints> RingPoints;
// Per frame: screen positions (kNotDrawable when not drawable) and colours.
extern std::array<int16_t, kPoints> ScreenX;
extern std::array<int16_t, kPoints> ScreenY;
extern std::array<uint8_t, kPoints> Shade;

// Mouse detection and the whole set-up; false (after "Maus?") when there is no mouse.
bool SetUp();
void ProjectRing();
void DrawRing();

// Faster equivalents that may stand in for the plain procedures above (fast.cpp): each gives the
// same results and makes the same accesses in the same order. An empty entry leaves the plain
// procedure to run. The program installs FastEquivalents() at start-up, nothing under --plain.
struct FastPaths {
  void (*project_ring)() = nullptr;
};
extern FastPaths Fast;
FastPaths FastEquivalents();

void Frame();
void Main();

}  // namespace ring
