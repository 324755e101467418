// The card's large 16-colour planar mode: its timing and how the bank register reaches planes
// beyond the first 64 KiB. Scan-outs that redo only what changed since the picture before.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/vga/vga.h"
#include "tests/support/test_support.h"

namespace {
using testing_support::MachineFixture;

TEST(VgaPlanarMode, TheLargeModeRunsAtSixtyHertzWithItsOwnBlankingAndRetrace) {
  MachineFixture pc_;
  testing_support::SetMode(pc::kModePlanar1024x768);
  pc::Vga& vga = pc_.machine().vga;
  ASSERT_EQ(vga.mode(), pc::kModePlanar1024x768);
  EXPECT_EQ(vga.kind(), pc::Vga::Kind::kPlanar16);
  EXPECT_EQ(pc::PeekW(0x40, 0x4A), 128);  // text columns
  // 65 MHz: the first ns at or after a dot (1344 dots a line, 806 lines a frame).
  auto at_dot = [](int64_t dot) { return (dot * 1'000'000'000 + 64'999'999) / 65'000'000; };
  struct Case {
    int line, column;
    uint8_t status;  // bits 0 (blanking) and 3 (vertical retrace) of 0x3DA
  };
  const Case cases[] = {{0, 0, 0}, {0, 1023, 0}, {0, 1024, 1}, {767, 1000, 0}, {768, 0, 1},
                        {770, 100, 1}, {771, 0, 9}, {776, 1343, 9}, {777, 0, 1}, {805, 1343, 1}};
  for (const Case& c : cases)
    EXPECT_EQ(vga.ReadPort(0x3DA, at_dot(int64_t{c.line} * 1344 + c.column)) & 0x09, c.status)
        << c.line << ":" << c.column;
  EXPECT_NEAR(vga.refresh_hz(), 60.004, 0.001);
}

TEST(VgaPlanarMode, ReadAndWriteBanksReachEveryPlaneByteOfTheMode) {
  MachineFixture pc_;
  testing_support::SetMode(pc::kModePlanar1024x768);
  pc::Vga& vga = pc_.machine().vga;
  auto plane = [&](int p, uint32_t offset) { return vga.vram()[4 * offset + p]; };
  // Write bank 2 alone, all planes through set/reset: plane offset 2 * 65536 + 5.
  pc::Out(0x3CD, 0x02);
  pc::OutW(0x3CE, 0x0F01);
  pc::OutW(0x3CE, 0x0A00);  // colour 10: planes 1 and 3
  pc::PokeB(0xA000, 5, 0);
  EXPECT_EQ(plane(0, 2 * 65536 + 5), 0x00);
  EXPECT_EQ(plane(1, 2 * 65536 + 5), 0xFF);
  EXPECT_EQ(plane(3, 2 * 65536 + 5), 0xFF);
  EXPECT_EQ(plane(1, 5), 0x00);
  // Read bank 2, write bank 3, write mode 1: the latches carry the four planes across banks.
  pc::OutW(0x3CE, 0x0001);
  pc::Out(0x3CD, 0x23);
  pc::OutW(0x3CE, 0x0105);
  pc::PokeB(0xA000, 9, pc::PeekB(0xA000, 5));
  for (int p = 0; p < 4; ++p) EXPECT_EQ(plane(p, 3 * 65536 + 9), plane(p, 2 * 65536 + 5)) << p;
  // The register reads back as written, for the programs that move the bank on by 0x11.
  EXPECT_EQ(pc::In(0x3CD), 0x23);
}

// Write mode 2, as a 16-colour graphics library draws: the colour's bits go into the planes the
// map mask enables, under the bit mask; elsewhere the latches stay, and disabled planes keep
// what they hold.
TEST(VgaPlanarMode, WriteMode2PutsTheColourUnderTheBitMaskIntoTheEnabledPlanes) {
  MachineFixture pc_;
  testing_support::SetMode(0x12);
  pc::Vga& vga = pc_.machine().vga;
  auto plane = [&](int p, uint32_t offset) { return vga.vram()[4 * offset + p]; };
  pc::OutW(0x3CE, 0x0F01);  // set/reset all planes to colour 5 for a whole byte at offset 7
  pc::OutW(0x3CE, 0x0500);
  pc::PokeB(0xA000, 7, 0);
  pc::OutW(0x3CE, 0x0001);
  pc::OutW(0x3CE, 0x0205);  // write mode 2
  struct Case {
    uint8_t map_mask, bit_mask, function, colour;
    uint8_t planes[4];
  };
  const Case cases[] = {
      {0x0F, 0xF0, 0x00, 0x0A, {0x0F, 0xF0, 0x0F, 0xF0}},
      {0x03, 0x3C, 0x00, 0x0E, {0xC3, 0x3C, 0xFF, 0x00}},
      {0x0F, 0xFF, 0x18, 0x03, {0x00, 0xFF, 0xFF, 0x00}},  // xor with the latches
  };
  for (const Case& c : cases) {
    pc::OutW(0x3C4, static_cast<uint16_t>(0x0F02));
    pc::OutW(0x3CE, 0x0003);
    pc::OutW(0x3CE, 0xFF08);
    pc::OutW(0x3CE, 0x0005);
    pc::OutW(0x3CE, 0x0F01);
    pc::PokeB(0xA000, 7, 0);  // back to colour 5 everywhere
    pc::OutW(0x3CE, 0x0001);
    pc::OutW(0x3CE, 0x0205);
    (void)pc::PeekB(0xA000, 7);  // latches: colour 5
    pc::OutW(0x3C4, static_cast<uint16_t>((c.map_mask << 8) | 0x02));
    pc::OutW(0x3CE, static_cast<uint16_t>((c.bit_mask << 8) | 0x08));
    pc::OutW(0x3CE, static_cast<uint16_t>((c.function << 8) | 0x03));
    pc::PokeB(0xA000, 7, c.colour);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(plane(p, 7), c.planes[p]) << int(c.map_mask) << " " << p;
  }
}

}  // namespace

namespace {
// Checks a scan-out into the frame of `earlier`: the picture is what a whole scan-out makes,
// and, unless it was made whole, every group that differs from earlier is marked. Returns the
// groups marked.
int CheckChanges(pc::Machine& machine, const pc::Frame& frame, const pc::Frame& earlier, bool whole,
                 const char* what) {
  pc::Frame fresh;
  machine.vga.Scanout(machine.memory, &fresh);
  EXPECT_EQ(frame, fresh) << what;
  EXPECT_NE(frame.serial, earlier.serial) << what;
  if (whole) {
    EXPECT_TRUE(frame.changed.empty()) << what;
    return 0;
  }
  EXPECT_TRUE(frame.HasChangesSince(earlier.serial)) << what;
  if (!frame.HasChangesSince(earlier.serial)) return 0;
  const int words = pc::Frame::ChangeWords(frame.width);
  int marked = 0;
  for (int y = 0; y < frame.height; ++y) {
    for (int g = 0; 8 * g < frame.width; ++g) {
      const size_t at = static_cast<size_t>(y) * frame.width + 8 * g;
      const size_t n = static_cast<size_t>(std::min(8, frame.width - 8 * g));
      const bool differs = !std::equal(&frame.pixels[at], &frame.pixels[at + n], &earlier.pixels[at]);
      const bool mark = (frame.changed[static_cast<size_t>(y) * words + g / 64] >> (g % 64)) & 1;
      EXPECT_TRUE(mark || !differs) << what << ": row " << y << " group " << g;
      marked += mark;
    }
  }
  return marked;
}

// In `mode`, with the picture `draw` makes: a scan-out, then `between`, then a scan-out into the
// same frame, checked by CheckChanges.
int MarkedAfter(uint8_t mode, void (*draw)(), void (*between)(pc::Vga&), bool whole, const char* what) {
  MachineFixture pc_;
  testing_support::SetMode(mode);
  draw();
  pc::Vga& vga = pc_.machine().vga;
  pc::Frame frame;
  vga.Scanout(pc_.machine().memory, &frame);
  const pc::Frame earlier = frame;
  between(vga);
  vga.Scanout(pc_.machine().memory, &frame);
  return CheckChanges(pc_.machine(), frame, earlier, whole, what);
}
}  // namespace

// A scan-out into the frame of the one before redoes only the groups of 8 pixels written since
// and says which: the picture is what a whole scan-out makes, and every group that differs
// from the picture before is marked. What the record of writes cannot see makes it whole.
TEST(VgaScanOut, APlanarScanOutAfterWritesIsTheWholePictureAndMarksWhatChanged) {
  struct Case {
    const char* what;
    void (*between)(pc::Vga&);
    bool whole;  // made whole: no record of changes
    int most = 250;  // marked groups: only what was written, not the picture
  };
  const Case cases[] = {
      {"nothing written", [](pc::Vga&) {}, false, 0},
      {"bytes cleared and drawn again as they were",
       [](pc::Vga&) {
         for (uint16_t o : {0, 4000, 38399}) {
           pc::OutW(0x3CE, 0x0005);
           (void)pc::PeekB(0xA000, o);  // the latches hold the byte
           pc::PokeB(0xA000, o, 0);     // write mode 0, all planes: cleared
           pc::OutW(0x3CE, 0x0105);
           pc::PokeB(0xA000, o, 0);  // write mode 1: the latches go back
           pc::OutW(0x3CE, 0x0005);
         }
       },
       false, 0},
      {"write mode 2 under a bit mask",
       [](pc::Vga&) {
         pc::OutW(0x3CE, 0x0205);
         pc::OutW(0x3CE, 0x3C08);
         for (uint16_t o : {0, 79, 80, 4000, 38399}) {
           (void)pc::PeekB(0xA000, o);
           pc::PokeB(0xA000, o, 0x0C);
         }
       },
       false},
      {"a block fill in write mode 0", [](pc::Vga&) { pc::WriteRun(pc::AccessRun::Words(160 * 80 + 8, 0x0F0F, 100)); }, false},
      {"plane 2 alone", [](pc::Vga&) { pc::OutW(0x3C4, 0x0402); pc::PokeB(0xA000, 1234, 0x81); }, false},
      {"outside the picture", [](pc::Vga&) { pc::PokeB(0xA000, 50000, 0xFF); }, false},
      {"the display start", [](pc::Vga&) { pc::OutW(0x3D4, 0x010D); }, true},
      {"the pixel panning",
       [](pc::Vga&) {
         (void)pc::In(0x3DA);
         pc::Out(0x3C0, 0x33);
         pc::Out(0x3C0, 0x03);
       },
       true},
      {"chained writes in between",
       [](pc::Vga&) {
         pc::OutW(0x3C4, 0x0E04);  // chain-4 on: writes pass the planes' record
         pc::PokeB(0xA000, 4 * 200, 0x0F);
         pc::OutW(0x3C4, 0x0604);
       },
       true},
      {"video memory written directly", [](pc::Vga& vga) { vga.video_memory().Edit()[4 * 300 + 1] = 0xFF; }, true},
      {"a mode set that keeps memory", [](pc::Vga&) { testing_support::SetMode(0x92); }, true},
  };
  auto draw = [] {
    for (uint16_t o = 0; o < 38400; o += 7) pc::PokeB(0xA000, o, static_cast<uint8_t>(o * 37));
  };
  for (const Case& c : cases) EXPECT_LE(MarkedAfter(0x12, draw, c.between, c.whole, c.what), c.most) << c.what;
}

// A page cleared, or its lines drawn again in the background colour, and lines drawn a little
// further on, round after round, as a wireframe turns on its one page: each scan-out into the
// frame before (which does not read the background of the picture before that it knows of) is
// what a whole scan-out makes on a second machine that went through the same rounds.
TEST(VgaScanOut, APageClearedAndDrawnAgainIsEachRoundTheWholePicture) {
  auto draw = [](int r, bool erase) {
    for (int o = r * 13 % 97; o < 38400; o += 97 + r % 3)
      pc::PokeB(0xA000, static_cast<uint16_t>(o), erase ? 0 : static_cast<uint8_t>(o * 37 + r));
    pc::PokeB(0xA000, static_cast<uint16_t>(38392 + r % 8), erase ? 0 : 0x81);  // the last groups of the picture
  };
  // Every other round clears the page; the others draw the last round's lines again in colour 0.
  auto round = [&](int r) {
    if (r % 2 == 0) {
      pc::WriteRun(pc::AccessRun::Words(0, 0, 38400 / 2));
    } else {
      draw(r - 1, true);
    }
    draw(r, false);
  };
  constexpr int kRounds = 8;
  std::vector<pc::Frame> made;
  {
    MachineFixture pc_;
    testing_support::SetMode(0x12);
    pc::Frame frame;
    for (int r = 0; r < kRounds; ++r) {
      const uint64_t before = frame.serial;
      round(r);
      pc_.machine().vga.Scanout(pc_.machine().memory, &frame);
      if (r > 0) {
        EXPECT_TRUE(frame.HasChangesSince(before)) << "round " << r << " was not made from the one before";
      }
      made.push_back(frame);
    }
  }
  MachineFixture pc_;
  testing_support::SetMode(0x12);
  for (int r = 0; r < kRounds; ++r) {
    round(r);
    pc::Frame whole;
    pc_.machine().vga.Scanout(pc_.machine().memory, &whole);
    EXPECT_EQ(made[r].pixels, whole.pixels) << "round " << r;
  }
}

// In the 256-colour modes the scan-out compares with the picture before as it takes each row,
// however video memory was written; a row that is not one piece of memory makes it whole.
TEST(VgaScanOut, A256ColourScanOutMarksExactlyWhatChanged) {
  struct Case {
    const char* what;
    void (*between)(pc::Vga&);
    bool whole;
    int marked;
  };
  const Case cases[] = {
      {"nothing written", [](pc::Vga&) {}, false, 0},
      {"chained bytes", [](pc::Vga&) { for (uint16_t o : {0, 7, 8, 319, 320, 63999}) pc::PokeB(0xA000, o, 0x55); }, false, 5},
      {"the same bytes again", [](pc::Vga&) { pc::PokeB(0xA000, 100, pc::PeekB(0xA000, 100)); }, false, 0},
      {"a page fill", [](pc::Vga&) { pc::WriteRun(pc::AccessRun::Words(0, 0x0909, 32000)); }, false, 8000},
      {"video memory written directly", [](pc::Vga& vga) { vga.video_memory().Edit()[641] = 0xEE; }, false, 1},
      {"the display start", [](pc::Vga&) { pc::OutW(0x3D4, 0x500D); }, true, 0},
  };
  auto draw = [] {
    for (uint16_t o = 0; o < 64000; o += 3) pc::PokeB(0xA000, o, static_cast<uint8_t>(1 + o % 200));
  };
  for (const Case& c : cases) EXPECT_EQ(MarkedAfter(0x13, draw, c.between, c.whole, c.what), c.marked) << c.what;
}
