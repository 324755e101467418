// The phases and drifts that set a rotating wireframe's turning speeds.
#include "modules/wireframe/wireframe.h"

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace {

TEST(WireframePhases, DriftsAreDrawnAtTheirPhasesAndThePhasesWrapAfter360) {
  testing_support::MachineFixture pc;  // the draws reseed from its time of day
  wireframe::StartPhases();
  // Frames 1..360: the drifts change at Phase2 = 50 (frame 25), Phase3 = 120 (frame 40) and
  // Phase1 = 180 (frame 180), each a value in [-0.02, 0.02).
  for (int frame = 1; frame <= 24; ++frame) wireframe::AdvancePhases();
  EXPECT_EQ(wireframe::Drift2, 0.01);
  wireframe::AdvancePhases();
  EXPECT_NE(wireframe::Drift2, 0.01);
  EXPECT_GE(wireframe::Drift2, -0.02);
  EXPECT_LT(wireframe::Drift2, 0.02);
  for (int frame = 26; frame <= 179; ++frame) wireframe::AdvancePhases();
  EXPECT_EQ(wireframe::Drift1, 0.01);
  EXPECT_NE(wireframe::Drift3, 0.01);
  wireframe::AdvancePhases();
  EXPECT_NE(wireframe::Drift1, 0.01);
  for (int frame = 181; frame <= 360; ++frame) wireframe::AdvancePhases();
  EXPECT_EQ(wireframe::Phase1, 360);
  EXPECT_EQ(wireframe::Phase2, 360);
  EXPECT_EQ(wireframe::Phase3, 360);
  const rt::Real drift1 = wireframe::Drift1;
  wireframe::AdvancePhases();
  EXPECT_EQ(wireframe::Phase1, 1);
  EXPECT_EQ(wireframe::Phase2, 2);
  EXPECT_EQ(wireframe::Phase3, 3);
  EXPECT_EQ(wireframe::Drift1, drift1);
}

}  // namespace
