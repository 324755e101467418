// Faster equivalents of starfield's ProjectStars and DrawProjected (fast.cpp): the same
// results, bit for bit, and the same accesses to the card in the same order. FastEquivalents()
// (starfield.h) is the table of them the program installs; the checker in the tests calls them
// one by one beside the plain procedures.
#pragma once

#include "programs/starfield/starfield.h"

namespace starfield::fast {

// ProjectStars with its estimate two stars a step (SSE2), or four (AVX2: only where
// CanEstimateInFours()).
void ProjectStarsInPairs();
void ProjectStarsInFours();
bool CanEstimateInFours();
// DrawProjected, its DrawStar for each entry worked in the same pass.
void DrawProjected();

// The estimate that refuses most stars before the exact solve, one ray d at a time as the lanes
// work it: Det(d, b, c) near enough, and a bound on its distance from Det(d, b, c).
struct Estimate {
  Real value, error;
};
Estimate EstimateDet(const Column& b, const Column& c, const Column& d);
// Whether the quotient of the Reals Det forms for num and den surely lies outside 0..1.
bool SurelyOffWindow(Estimate num, Estimate den);

}  // namespace starfield::fast
