// The 16-colour planar SVGA operations on the emulated ET4000 in its 1024 x 768 planar mode.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "modules/keys/keys.h"
#include "modules/vga/vga.h"
#include "platform/frontend/png_writer.h"
#include "tests/support/test_support.h"

namespace {
using pc::PortWrite;

constexpr uint16_t kBufferSegment = 0x2000;  // conventional memory for the blocks
constexpr uint32_t kPlaneBytes = pc::Vga::kVramBytes / 4;

class VgaPlanarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    keys::StartUp();
    vga::StartUp();
    vga::SetPlanarMode(pc::kModePlanar1024x768);
    vga::SetPlanarStart(0);
    vga::SetPlanarWidth(1023);
  }
  pc::Vga& card() { return pc_.machine().vga; }
  uint8_t Plane(int plane, uint32_t offset) { return card().vram()[4 * (offset % kPlaneBytes) + plane]; }
  uint8_t& EditPlane(int plane, uint32_t offset) { return card().video_memory().Edit()[4 * (offset % kPlaneBytes) + plane]; }
  // The colour of pixel (x, y) as the planes hold it, 128 bytes a line from plane offset `base`.
  int Pixel(int x, int y, uint32_t base = 0) {
    const uint32_t o = base + static_cast<uint32_t>(y) * 128 + static_cast<uint32_t>(x) / 8;
    int c = 0;
    for (int p = 0; p < 4; ++p) c |= ((Plane(p, o) >> (7 - x % 8)) & 1) << p;
    return c;
  }
  std::vector<uint8_t> PortValues(const std::vector<PortWrite>& trace, uint16_t port) {
    std::vector<uint8_t> values;
    for (const PortWrite& w : trace)
      if (w.port == port) values.push_back(static_cast<uint8_t>(w.value));
    return values;
  }
  testing_support::MachineFixture pc_;
};

TEST_F(VgaPlanarTest, SetPlanarModeSetsTheLargeModeReadsTheFontAndPreparesSetReset) {
  auto& interrupts = pc_.TraceInterrupts();
  auto& ports = pc_.TracePorts();
  vga::SetPlanarMode(pc::kModePlanar1024x768);
  ASSERT_EQ(interrupts.size(), 2u);
  EXPECT_EQ(interrupts[0].regs.ax, 0x0037);
  EXPECT_EQ(interrupts[1].regs.ax, 0x1130);
  EXPECT_EQ(interrupts[1].regs.bx >> 8, 6);
  EXPECT_EQ(vga::RomFont16Ptr, pc::layout::kFont8x16);
  const std::vector<PortWrite> expected = {{0x3CE, 0x0005, true}, {0x3CE, 0xFF01, true}, {0x3C4, 0x0F02, true}};
  EXPECT_EQ(ports, expected);
  EXPECT_EQ(card().mode(), 0x37);
  EXPECT_EQ(card().crtc.regs[0x13], 64);  // 128 bytes a line
  EXPECT_NEAR(card().refresh_hz(), 60.0, 0.01);
  const pc::Frame& frame = pc_.machine().Screen();
  EXPECT_EQ(frame.width, 1024);
  EXPECT_EQ(frame.height, 768);
}

TEST_F(VgaPlanarTest, StartWidthAndPanningWriteTheirRegistersInOrder) {
  struct Case {
    const char* what;
    void (*call)();
    std::vector<PortWrite> writes;
  };
  const Case cases[] = {
      {"SetPlanarStart(0x12345)", [] { vga::SetPlanarStart(0x12345); },
       {{0x3D4, 0x450D, true}, {0x3D4, 0x230C, true}, {0x3D4, 0x0133, true}}},
      {"SetPlanarWidth(1023)", [] { vga::SetPlanarWidth(1023); }, {{0x3D4, 0x4013, true}}},
      {"SetPlanarWidth(799)", [] { vga::SetPlanarWidth(799); }, {{0x3D4, 0x3213, true}}},
      {"SetPanning(5)", [] { vga::SetPanning(5); }, {{0x3C0, 0x33, false}, {0x3C0, 0x05, false}}},
  };
  for (const Case& c : cases) {
    // A half-done attribute write before: SetPanning's read of 0x3DA must set it straight.
    card().attribute.expect_data = true;
    auto& trace = pc_.TracePorts();
    c.call();
    EXPECT_EQ(trace, c.writes) << c.what;
  }
  EXPECT_EQ(vga::PlanarStart, 0x12345u);
  EXPECT_EQ(card().crtc.DisplayStart(), 0x12345u);
  EXPECT_EQ(vga::PlanarBytesPerLine, 100);  // the last width set
  EXPECT_EQ(card().attribute.regs[0x13], 5);
}

TEST_F(VgaPlanarTest, SaveBlockSplitsRowsAtBankBoundariesAndOrdersPlanesThreeToZero) {
  for (int p = 0; p < 4; ++p)
    for (uint32_t o = 0; o < 2 * 65536; ++o) EditPlane(p, o) = static_cast<uint8_t>(o * 7 + p * 64 + (o >> 16));
  struct Case {
    uint16_t x, y, w, h;
    std::vector<uint32_t> rows;  // plane offsets of the rows
    std::vector<uint8_t> banks;  // written to 0x3CD
  };
  const Case cases[] = {
      // Row 511 ends in bank 0, row 512 starts bank 1: the line step carries into the next bank.
      {0, 511, 64, 2, {65408, 65536}, {0, 0, 17, 0, 17, 0, 17, 0, 17}},
      // A row at 65532 is split 4 + 4; being the last, the next plane starts in bank 0 again.
      {992, 511, 64, 1, {65532}, {0, 0, 17, 0, 17, 0, 17, 0, 17}},
      {992, 511, 64, 2, {65532, 65660}, {0, 0, 17, 0, 17, 0, 17, 0, 17}},
      // An odd byte count: words and one byte.
      {24, 3, 40, 3, {387, 515, 643}, {0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const uint16_t n = c.w / 8;
    const pc::FarPtr buffer{0, kBufferSegment};
    for (uint32_t i = 0; i < 4u * n * c.h + 16; ++i) pc::PokeB(kBufferSegment, static_cast<uint16_t>(i), 0xEE);
    auto& trace = pc_.TracePorts();
    vga::SaveBlock(c.x, c.y, c.w, c.h, buffer);
    EXPECT_EQ(PortValues(trace, 0x3CD), c.banks) << c.x << "," << c.y;
    uint16_t at = 0;
    for (int p = 3; p >= 0; --p)
      for (uint32_t row : c.rows)
        for (uint16_t i = 0; i < n; ++i, ++at)
          ASSERT_EQ(pc::PeekB(kBufferSegment, at), Plane(p, row + i)) << "plane " << p << " row " << row << " byte " << i;
    EXPECT_EQ(pc::PeekB(kBufferSegment, at), 0xEE) << "written past the block";
  }
}

TEST_F(VgaPlanarTest, RestoreBlockPutsASavedBlockBackAcrossTheBankBoundary) {
  for (int p = 0; p < 4; ++p)
    for (uint32_t o = 0; o < 2 * 65536; ++o) EditPlane(p, o) = static_cast<uint8_t>((o * 13) ^ (p * 0x55));
  const std::vector<uint8_t> before = card().vram();
  // 12 bytes from byte 120 of lines 509..514: each row runs 4 bytes into the next line, and the
  // row of line 511 (offsets 65528..65539) is split 8 + 4 at the bank boundary.
  const pc::FarPtr buffer{0, kBufferSegment};
  vga::SaveBlock(960, 509, 96, 6, buffer);
  vga::SetPlanarMode(pc::kModePlanar1024x768);  // clears everything: only the block comes back
  auto& trace = pc_.TracePorts();
  vga::RestoreBlock(960, 509, 96, 6, buffer);
  for (int p = 0; p < 4; ++p) {
    for (uint32_t o = 0; o < 2 * 65536; ++o) {
      const uint32_t line = o / 128, byte = o % 128;
      const bool inside = line >= 509 && line < 515 && byte >= 120 && byte < 132;
      const bool next_line_start = line >= 510 && line < 516 && byte < 4;
      const uint8_t want = inside || next_line_start ? before[4 * o + p] : 0;
      ASSERT_EQ(Plane(p, o), want) << "plane " << p << " offset " << o;
    }
  }
  // Map mask plane by plane, then all planes again; set/reset off while copying, then on.
  EXPECT_EQ(PortValues(trace, 0x3C5), (std::vector<uint8_t>{8, 4, 2, 1, 0x0F}));
  EXPECT_EQ(trace.front(), (PortWrite{0x3CE, 0xFF08, true}));
  EXPECT_EQ(trace[1], (PortWrite{0x3CE, 0x0001, true}));
  EXPECT_EQ(trace.back(), (PortWrite{0x3CE, 0x0F01, true}));
}

TEST_F(VgaPlanarTest, ZoomBlockDoublesTheCentreOfEachPlane) {
  const pc::FarPtr source{0, kBufferSegment}, dest{0x2000, kBufferSegment};
  auto source_bit = [](int p, int x, int y) { return ((x * 3 + y * 5 + p * 7) % 11) < 4; };
  for (int p = 0; p < 4; ++p)
    for (int y = 0; y < 128; ++y)
      for (int b = 0; b < 16; ++b) {
        uint8_t v = 0;
        for (int bit = 0; bit < 8; ++bit) v |= static_cast<uint8_t>(source_bit(p, b * 8 + bit, y) << (7 - bit));
        pc::PokeB(source.segment, static_cast<uint16_t>(p * 2048 + y * 16 + b), v);
      }
  pc::PokeB(source.segment, static_cast<uint16_t>(2 * 2048 + 40 * 16 + 6), 0xA5);  // plane 2, row 40, pixels 48..55
  vga::ZoomBlock(source, dest);
  // Destination pixel (x, y) is source pixel (32 + x / 2, 32 + y / 2) of the same plane.
  for (int p = 0; p < 4; ++p)
    for (int y = 0; y < 128; ++y)
      for (int x = 0; x < 128; ++x) {
        const uint8_t b = pc::PeekB(dest.segment, static_cast<uint16_t>(dest.offset + p * 2048 + y * 16 + x / 8));
        const uint8_t s = pc::PeekB(source.segment, static_cast<uint16_t>(p * 2048 + (32 + y / 2) * 16 + (32 + x / 2) / 8));
        ASSERT_EQ((b >> (7 - x % 8)) & 1, (s >> (7 - (32 + x / 2) % 8)) & 1) << p << ": " << x << "," << y;
      }
  // Row 40 is destination rows 16 and 17; source byte 6 is destination bytes 4 and 5.
  for (int row : {16, 17}) {
    EXPECT_EQ(pc::PeekB(dest.segment, static_cast<uint16_t>(0x2000 + 2 * 2048 + row * 16 + 4)), 0xCC);
    EXPECT_EQ(pc::PeekB(dest.segment, static_cast<uint16_t>(0x2000 + 2 * 2048 + row * 16 + 5)), 0x33);
  }
}

TEST_F(VgaPlanarTest, PlanarLineWalksItsMaskAndTheBanks) {
  struct Case {
    int16_t x1, y1, x2, y2;
    std::vector<std::pair<int, int>> pixels;
    std::vector<uint8_t> masks;  // written to the bit mask, one per point
  };
  const Case cases[] = {
      {0, 0, 7, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}},
       {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}},
      {0, 0, 8, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}},
       {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01, 0x80}},
      // Shallow, given right to left: the endpoints are exchanged.
      {8, 2, 0, 0, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 2}, {7, 2}, {8, 2}}, {}},
      // Down over the bank boundary between lines 511 and 512, and up over it.
      {5, 510, 5, 513, {{5, 510}, {5, 511}, {5, 512}, {5, 513}}, {}},
      {1019, 513, 1022, 510, {{1019, 513}, {1020, 512}, {1021, 511}, {1022, 510}}, {}},
      // Given right to left, so walked down and right.
      {1022, 513, 1019, 510, {{1019, 510}, {1020, 511}, {1021, 512}, {1022, 513}}, {}},
      // Steep: y is the major axis, including dx = dy.
      {3, 0, 4, 3, {{3, 0}, {3, 1}, {4, 2}, {4, 3}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x1) + "," + std::to_string(c.y1) + " - " + std::to_string(c.x2) + "," +
                 std::to_string(c.y2));
    vga::ClearPlanes();
    auto& trace = pc_.TracePorts();
    vga::PlanarLine(c.x1, c.y1, c.x2, c.y2, 0xF9);  // colour 9: planes 0 and 3
    if (!c.masks.empty()) {
      std::vector<uint8_t> masks = PortValues(trace, 0x3CF);
      EXPECT_EQ(masks, c.masks);
    }
    const std::set<std::pair<int, int>> want(c.pixels.begin(), c.pixels.end());
    for (int y = std::max(0, std::min<int>(c.y1, c.y2) - 1); y <= std::max(c.y1, c.y2) + 1; ++y)
      for (int x = std::max(0, std::min<int>(c.x1, c.x2) - 9); x <= std::min(1023, std::max<int>(c.x1, c.x2) + 9); ++x)
        ASSERT_EQ(Pixel(x, y), want.count({x, y}) ? 9 : 0) << x << "," << y;
  }
}

TEST_F(VgaPlanarTest, PlanarPixelSetsOneBitOfEachPlaneAndLeavesItsBankSelected) {
  auto& trace = pc_.TracePorts();
  vga::PlanarPixel(13, 2, 0xF5);
  EXPECT_EQ(trace.back(), (PortWrite{0x3CE, 0x0408, true}));  // 0x80 >> 5
  vga::PlanarPixel(14, 2, 10);
  vga::PlanarPixel(15, 2, 0);
  EXPECT_EQ(Pixel(13, 2), 5);  // the neighbours in the byte keep theirs
  EXPECT_EQ(Pixel(14, 2), 10);
  EXPECT_EQ(Pixel(15, 2), 0);
  EXPECT_EQ(Pixel(12, 2), 0);
  vga::PlanarPixel(1023, 600, 12);  // 600 * 128 + 127 = 76927: bank 1
  EXPECT_EQ(Pixel(1023, 600), 12);
  EXPECT_EQ(card().segment_select(), 0x11);
}

TEST_F(VgaPlanarTest, ClearPlanesClearsFourBanksOfEveryPlaneInWriteModeTwo) {
  std::ranges::fill(card().video_memory().Edit(), 0xFF);
  auto& trace = pc_.TracePorts();
  vga::ClearPlanes();
  EXPECT_TRUE(std::all_of(card().vram().begin(), card().vram().end(), [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(PortValues(trace, 0x3CD), (std::vector<uint8_t>{0, 1, 2, 3}));
  EXPECT_EQ(trace.front(), (PortWrite{0x3CE, 0x0205, true}));
  EXPECT_EQ(trace.back(), (PortWrite{0x3CE, 0x0005, true}));
  EXPECT_EQ(card().graphics.regs[5], 0);
}

// Drawn with the planar operations, then shown from a moved display start and panned: the
// picture moves up and left by exactly that much.
TEST_F(VgaPlanarTest, ScanOutHonoursDisplayStartLineWidthAndPanning) {
  vga::ClearPlanes();
  // A frame round the first screen, a diagonal, and markers beyond the first bank.
  vga::PlanarLine(0, 0, 1023, 0, 1);
  vga::PlanarLine(0, 767, 1023, 767, 2);
  vga::PlanarLine(0, 0, 0, 767, 3);
  vga::PlanarLine(1023, 0, 1023, 767, 4);
  vga::PlanarLine(100, 100, 400, 300, 14);
  vga::PlanarPixel(600, 700, 15);
  vga::PlanarPixel(40, 780, 9);  // below the first screen
  const pc::Frame& first = pc_.machine().Screen();
  ASSERT_EQ(first.width, 1024);
  ASSERT_EQ(first.height, 768);
  auto at = [](const pc::Frame& f, int x, int y) { return f.pixels[static_cast<size_t>(y) * f.width + x]; };
  EXPECT_EQ(at(first, 512, 0), 1);
  EXPECT_EQ(at(first, 512, 767), 2);
  EXPECT_EQ(at(first, 0, 400), 3);
  EXPECT_EQ(at(first, 1023, 400), 4);
  EXPECT_EQ(at(first, 100, 100), 14);
  EXPECT_EQ(at(first, 400, 300), 14);
  EXPECT_EQ(at(first, 600, 700), 15);
  // Its palette is the 16-colour default through the attribute registers: 14 is yellow.
  EXPECT_EQ(first.palette[14 * 3], 0x3F);
  EXPECT_EQ(first.palette[14 * 3 + 1], 0x3F);
  EXPECT_EQ(first.palette[14 * 3 + 2], 0x15);

  // 20 lines and 16 + 3 pixels on: the marker below the first screen (in the second bank) comes
  // into view.
  vga::SetPlanarStart(20 * 128 + 2);
  vga::SetPanning(3);
  const pc::Frame moved = pc_.machine().Screen();
  constexpr int kDx = 19, kDy = 20;
  EXPECT_EQ(at(moved, 100 - kDx, 100 - kDy), 14);
  EXPECT_EQ(at(moved, 400 - kDx, 300 - kDy), 14);
  EXPECT_EQ(at(moved, 600 - kDx, 700 - kDy), 15);
  EXPECT_EQ(at(moved, 40 - kDx, 780 - kDy), 9);
  EXPECT_EQ(at(moved, 0, 767 - kDy), 2);
  EXPECT_EQ(at(moved, 1023 - kDx, 400), 4);
  EXPECT_EQ(at(moved, 1023 - kDx + 1, 400), 3);  // the next line's first pixel, panned in
  EXPECT_EQ(at(moved, 1023 - kDx + 2, 400), 0);
  // Every pixel shown is the one the planes hold at its place.
  for (int y = 0; y < 768; ++y)
    for (int x = 0; x < 1024; ++x) {
      const uint32_t p = static_cast<uint32_t>((y + kDy) * 1024 + x + kDx);  // pixel index in memory
      ASSERT_EQ(at(moved, x, y), Pixel(static_cast<int>(p % 1024), static_cast<int>(p / 1024))) << x << "," << y;
    }

  // A narrower logical line: 800 pixels, 100 bytes a line.
  vga::SetPlanarStart(0);
  vga::SetPanning(0);
  vga::SetPlanarWidth(799);
  vga::ClearPlanes();
  vga::PlanarPixel(799, 1, 6);
  vga::PlanarPixel(0, 2, 7);
  const pc::Frame narrow = pc_.machine().Screen();
  EXPECT_EQ(at(narrow, 799, 1), 6);
  EXPECT_EQ(at(narrow, 0, 2), 7);
  EXPECT_EQ(at(narrow, 800, 1), 7);  // 100 bytes on: line 2 of memory shows there

  // The screenshot is an indexed PNG of the mode's size.
  const std::string path = testing_support::TempDir("shot") + "/planar.png";
  std::string error;
  ASSERT_TRUE(pc::frontend::WritePng(path, narrow, &error)) << error;
  const pc::Frame back = testing_support::ReadPng(path);
  EXPECT_EQ(back.width, 1024);
  EXPECT_EQ(back.height, 768);
  EXPECT_EQ(back.pixels, narrow.pixels);
}

}  // namespace
