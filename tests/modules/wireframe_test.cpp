// The phases and drifts that set a rotating wireframe's turning speeds.
#include "modules/wireframe/wireframe.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/bgi/graph.h"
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

// DrawCurve's faster equivalent, which keeps each panel's heights while its drift stays, against
// the plain one: the same screen, bytes written and port writes, for the three panels as the
// phases move on and the drifts change, come back and differ by one unit in the last place.
TEST(WireframeCurves, TheFastCurvesAreThePlainOnes) {
  testing_support::MachineFixture pc;
  int16_t driver = bgi::VGA, mode = bgi::VGAHi;
  bgi::InitGraph(driver, mode, VGADEMOS_BGI_DIR);
  ASSERT_EQ(bgi::GraphResult(), bgi::grOk);
  ASSERT_NE(wireframe::FastEquivalents().draw_curve, nullptr);
  struct Drawn {
    std::vector<uint8_t> screen;
    uint64_t written;
    std::vector<pc::PortWrite> ports;
  };
  auto draw = [&pc](const wireframe::FastPaths& fast, int panel, int16_t phase, rt::Real drift) {
    wireframe::Fast = fast;
    bgi::ClearDevice();
    auto& trace = pc.TracePorts();
    const uint64_t before = pc.machine().vga.video_memory().bytes_written();
    const int16_t steps[] = {5, 10, 15};
    const uint8_t colours[] = {12, 11, 13};
    wireframe::DrawCurve(panel, static_cast<int16_t>(260 + 80 * panel), steps[panel], colours[panel], phase, drift);
    wireframe::Fast = {};
    return Drawn{pc.machine().Screen().pixels, pc.machine().vga.video_memory().bytes_written() - before, trace};
  };
  std::mt19937 gen(23);
  std::uniform_real_distribution<rt::Real> any(-0.02, 0.02);
  rt::Real drifts[3] = {0.01, 0.01, 0.01};
  for (int frame = 0; frame < 200; ++frame) {
    const int panel = frame % 3;
    if (frame % 7 == 0) drifts[panel] = any(gen);
    if (frame % 11 == 0) drifts[panel] = std::nextafter(drifts[panel], 1.0);
    if (frame % 13 == 0) drifts[panel] = frame % 2 ? 0.0 : -0.0;
    const auto phase = static_cast<int16_t>(frame * 37 % 361);
    const Drawn plain = draw({}, panel, phase, drifts[panel]);
    const Drawn fast = draw(wireframe::FastEquivalents(), panel, phase, drifts[panel]);
    ASSERT_TRUE(fast.screen == plain.screen) << frame;
    ASSERT_EQ(fast.written, plain.written) << frame;
    ASSERT_EQ(fast.ports, plain.ports) << frame;
  }
}

}  // namespace
