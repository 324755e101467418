/*
 * Checks the mouse routines through the interrupt 0x33 calls they issue and the state they report
 * back. Most tests begin with a soft reset, then inject buttons or motion into the emulated
 * machine and read them through MouseState. The detection test instead varies the configured
 * driver and compares the exact order of function numbers.
 */
#include "modules/mouse/mouse.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/test_support.h"

namespace {

// Reduces a trace to its AX values, and fails the running test if a call went to another
// interrupt.
std::vector<uint16_t> Functions(const std::vector<pc::InterruptCall>& trace) {
  std::vector<uint16_t> ax;
  for (const auto& call : trace) {
    EXPECT_EQ(call.number, 0x33);
    ax.push_back(call.regs.ax);
  }
  return ax;
}

TEST(MouseDetection, SoftResetFallsBackToResetAndHideOnlyWhenTheDriverDoesNotKnowIt) {
  struct Case {
    const char* name;
    bool installed, knows_soft_reset;
    bool soft;
    std::vector<uint16_t> soft_calls;
    bool reset;
  };
  // Function 0x21 is tried first; if it fails, 0x00 resets and 0x02 hides the pointer. Without a
  // driver the fallback still runs in full, but the result is false.
  const Case cases[] = {
      {"new driver", true, true, true, {0x21}, true},
      {"old driver", true, false, true, {0x21, 0x00, 0x02}, true},
      {"no driver", false, true, false, {0x21, 0x00, 0x02}, false},
  };
  for (const Case& c : cases) {
    pc::MachineConfig config;
    config.mouse = c.installed;
    config.mouse_soft_reset = c.knows_soft_reset;
    testing_support::MachineFixture pc(config);
    auto& trace = pc.TraceInterrupts();
    EXPECT_EQ(mouse::MouseSoftReset(), c.soft) << c.name;
    EXPECT_EQ(Functions(trace), c.soft_calls) << c.name;
    trace.clear();
    EXPECT_EQ(mouse::MouseReset(), c.reset) << c.name;
    EXPECT_EQ(Functions(trace), std::vector<uint16_t>{0x00}) << c.name;
  }
}

TEST(MouseState, ReportsLeftAndRightButNotTheMiddleButton) {
  struct Case {
    bool left, right, middle;
  };
  for (const Case c : {Case{false, false, true}, Case{true, false, false}, Case{false, true, true},
                       Case{true, true, false}, Case{true, true, true}}) {
    testing_support::MachineFixture pc;
    ASSERT_TRUE(mouse::MouseSoftReset());
    pc.machine().MouseButton(0, c.left);
    pc.machine().MouseButton(1, c.right);
    pc.machine().MouseButton(2, c.middle);
    int16_t x = 0, y = 0;
    // Starting from the opposite values makes a MouseState that leaves an output unwritten fail.
    bool left = !c.left, right = !c.right;
    mouse::MouseState(x, y, left, right);
    EXPECT_EQ(left, c.left) << c.left << c.right << c.middle;
    EXPECT_EQ(right, c.right) << c.left << c.right << c.middle;
  }
}

TEST(MouseRange, LimitsAreGivenAsCornersAndKeepThePosition) {
  testing_support::MachineFixture pc;
  ASSERT_TRUE(mouse::MouseSoftReset());
  auto& trace = pc.TraceInterrupts();
  mouse::MouseSetRange(-40, 20, 300, 150);
  // One call per axis, horizontal first; the size check guards the indexing below.
  ASSERT_EQ(trace.size(), 2u);
  EXPECT_EQ(trace[0].regs.ax, 7);
  EXPECT_EQ(trace[0].regs.cx, 0xFFD8);  // -40
  EXPECT_EQ(trace[0].regs.dx, 300);
  EXPECT_EQ(trace[1].regs.ax, 8);
  EXPECT_EQ(trace[1].regs.cx, 20);
  EXPECT_EQ(trace[1].regs.dx, 150);

  struct Case {
    int16_t to_x, to_y;
    int dx, dy;  // device motion after the move
    int16_t x, y;
  };
  // Motion is added to the moved position and then clamped: 100 - 500 = -400 stops at -40, while
  // 100 + 7 = 107 stays. In the second row y = 0 is raised to the minimum 20.
  const Case cases[] = {
      {100, 100, 0, 0, 100, 100},
      {-1000, 0, 0, 0, -40, 20},  // a negative position comes back through CX as signed
      {1000, 1000, 0, 0, 300, 150},
      {100, 100, -500, 7, -40, 107},
      {299, 149, 5, 5, 300, 150},
  };
  for (const Case& c : cases) {
    mouse::MouseMoveTo(c.to_x, c.to_y);
    pc.machine().MouseMotion(c.dx, c.dy);
    int16_t x = 0, y = 0;
    bool left = true, right = true;
    mouse::MouseState(x, y, left, right);
    EXPECT_EQ(x, c.x) << c.to_x << "," << c.to_y;
    EXPECT_EQ(y, c.y) << c.to_x << "," << c.to_y;
    EXPECT_FALSE(left);
    EXPECT_FALSE(right);
  }
}

}  // namespace
