// The card's registers as the BIOS mode set loads them, and the beam timing that follows from
// them: the totals, display end, blanking and retrace of the CRTC, the dot clock misc output
// selects and the character width of the sequencer's clocking mode.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "platform/vga/vga.h"
#include "tests/support/test_support.h"

namespace {
using testing_support::MachineFixture;

struct ModeCase {
  uint8_t mode;
  uint8_t misc;
  std::array<uint8_t, 5> sequencer;
  std::array<uint8_t, 25> crtc;
  std::array<uint8_t, 5> attribute;  // 0x10..0x14
  double clock_mhz;
  int dots, lines, active_dots, active_lines, vsync_start, vsync_end;
  double refresh_hz;
};

const ModeCase kModes[] = {
    {0x03, 0x67, {0x03, 0x00, 0x03, 0x00, 0x02},
     {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
      0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF},
     {0x0C, 0x00, 0x0F, 0x08, 0x00}, 28.322, 900, 449, 720, 400, 412, 414, 70.087},
    {0x13, 0x63, {0x03, 0x01, 0x0F, 0x00, 0x0E},
     {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x41, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF},
     {0x41, 0x00, 0x0F, 0x00, 0x00}, 25.175, 800, 449, 640, 400, 412, 414, 70.086},
    {0x10, 0xA3, {0x03, 0x01, 0x0F, 0x00, 0x06},
     {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x40, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x83, 0x85, 0x5D, 0x28, 0x0F, 0x63, 0xBA, 0xE3, 0xFF},
     {0x01, 0x00, 0x0F, 0x00, 0x00}, 25.175, 800, 449, 640, 350, 387, 389, 70.086},
    {0x12, 0xE3, {0x03, 0x01, 0x0F, 0x00, 0x06},
     {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0x0B, 0x3E, 0x00, 0x40, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0xEA, 0x8C, 0xDF, 0x28, 0x00, 0xE7, 0x04, 0xE3, 0xFF},
     {0x01, 0x00, 0x0F, 0x00, 0x00}, 25.175, 800, 525, 640, 480, 490, 492, 59.940},
    {pc::kModePlanar1024x768, 0xEB, {0x03, 0x01, 0x0F, 0x00, 0x06},
     {0xA3, 0x7F, 0x80, 0x87, 0x83, 0x94, 0x24, 0xFD, 0x00, 0x60, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x03, 0x89, 0xFF, 0x40, 0x00, 0x00, 0x25, 0xE3, 0xFF},
     {0x01, 0x00, 0x0F, 0x00, 0x00}, 65.0, 1344, 806, 1024, 768, 771, 777, 60.004},
};

TEST(VgaRegisters, EveryModeTheBiosSetsLoadsItsRegistersAndTheirTiming) {
  MachineFixture pc_;
  pc::Vga& vga = pc_.machine().vga;
  for (const ModeCase& c : kModes) {
    SCOPED_TRACE(testing::Message() << "mode 0x" << std::hex << int{c.mode});
    // From a mode that differs in every register block.
    testing_support::SetMode(c.mode == 0x12 ? 0x03 : 0x12);
    testing_support::SetMode(c.mode);
    EXPECT_EQ(vga.misc_output, c.misc);
    for (size_t i = 0; i < c.sequencer.size(); ++i) EXPECT_EQ(vga.sequencer.regs[i], c.sequencer[i]) << i;
    for (size_t i = 0; i < c.crtc.size(); ++i) EXPECT_EQ(vga.crtc.regs[i], c.crtc[i]) << "CRTC " << i;
    for (size_t i = 0; i < c.attribute.size(); ++i) EXPECT_EQ(vga.attribute.regs[0x10 + i], c.attribute[i]) << i;
    const pc::VideoTiming& t = vga.timing();
    EXPECT_DOUBLE_EQ(t.dot_clock_hz, c.clock_mhz * 1e6);
    EXPECT_EQ(t.dots_per_line, c.dots);
    EXPECT_EQ(t.lines, c.lines);
    EXPECT_EQ(t.active_dots, c.active_dots);
    EXPECT_EQ(t.active_lines, c.active_lines);
    EXPECT_EQ(t.vsync_start, c.vsync_start);
    EXPECT_EQ(t.vsync_end, c.vsync_end);
    EXPECT_NEAR(vga.refresh_hz(), c.refresh_hz, 0.0005);
    // Blanking begins after the display and ends within the line and the frame.
    EXPECT_GE(t.hblank_start, t.active_dots);
    EXPECT_LT(t.hblank_start, t.hsync_start);
    EXPECT_LE(t.hsync_end, t.hblank_end);
    EXPECT_LE(t.hblank_end, t.dots_per_line);
    EXPECT_GE(t.vblank_start, t.active_lines);
    EXPECT_LT(t.vblank_start, t.vsync_start);
    EXPECT_LE(t.vsync_end, t.vblank_end);
    EXPECT_LE(t.vblank_end, t.lines);
  }
}

// The standard blanking and sync of mode 0x13, in dots and lines.
TEST(VgaRegisters, ModeThirteenBlanksAndSyncsWhereItsRegistersSay) {
  MachineFixture pc_;
  testing_support::SetMode(0x13);
  const pc::VideoTiming& t = pc_.machine().vga.timing();
  EXPECT_EQ(t.hblank_start, 640);
  EXPECT_EQ(t.hblank_end, 784);  // character 98: the end register's six bits, 0x22
  EXPECT_EQ(t.hsync_start, 672);
  EXPECT_EQ(t.hsync_end, 768);
  EXPECT_EQ(t.vblank_start, 406);
  EXPECT_EQ(t.vblank_end, 441);
}

// A program that reprograms the CRTC (as 480-line unchained set-ups do) moves the beam: the
// timing follows the registers, not the mode number, once the protection bit is cleared.
TEST(VgaRegisters, TheTimingFollowsTheRegistersAProgramWrites) {
  MachineFixture pc_;
  pc::Vga& vga = pc_.machine().vga;
  testing_support::SetMode(0x13);
  const pc::VideoTiming before = vga.timing();
  pc::OutW(0x3D4, 0x6B00);  // horizontal total: protected, ignored
  pc::OutW(0x3D4, 0xF007);  // overflow: only the line compare's bit 8 gets through
  EXPECT_EQ(vga.crtc.regs[0x00], 0x5F);
  EXPECT_EQ(vga.crtc.regs[0x07], 0x1F);
  EXPECT_EQ(vga.timing(), before);

  pc::OutW(0x3D4, 0x0C11);  // retrace end 0x0C, protection off
  for (uint16_t w : {0x0B06, 0x3E07, 0xEA10, 0xDF12, 0xE715, 0x0416}) pc::OutW(0x3D4, w);
  pc::Out(0x3C2, 0xE3);
  const pc::VideoTiming& t = vga.timing();
  EXPECT_EQ(t.lines, 525);
  EXPECT_EQ(t.active_lines, 480);
  EXPECT_EQ(t.vsync_start, 490);
  EXPECT_EQ(t.vsync_end, 492);
  EXPECT_NEAR(vga.refresh_hz(), 59.94, 0.005);
  // The status port's retrace bit follows: set on line 490 of the first frame, not 412.
  auto at_line = [](int line) { return (int64_t{line} * 800 * 1'000'000'000 + 25'174'999) / 25'175'000; };
  EXPECT_EQ(vga.ReadPort(0x3DA, at_line(412)) & 0x08, 0);
  EXPECT_EQ(vga.ReadPort(0x3DA, at_line(490)) & 0x08, 0x08);
  EXPECT_EQ(vga.ReadPort(0x3DA, at_line(492)) & 0x08, 0);

  // The 28.322 MHz clock, nine-dot characters, the dot clock halved.
  pc::Out(0x3C2, 0xE7);
  EXPECT_DOUBLE_EQ(vga.timing().dot_clock_hz, 28'322'000.0);
  pc::OutW(0x3C4, 0x0001);
  EXPECT_EQ(vga.timing().dots_per_line, 900);
  EXPECT_EQ(vga.timing().active_dots, 720);
  pc::OutW(0x3C4, 0x0901);
  EXPECT_DOUBLE_EQ(vga.timing().dot_clock_hz, 14'161'000.0);
  EXPECT_EQ(vga.timing().dots_per_line, 800);
}

}  // namespace
