/*
 * Drives the 256-colour vga routines on an emulated card and checks the port writes, the card's
 * memory and the frame shown. Pixels are reached through a 64 KB window at segment 0xA000; port
 * 0x3CD picks the bank behind it, so several tests compare the list of bank selects as well as the
 * bytes. Settings such as ScreenWidth, VisiblePage and Fast are globals that outlive a test, so
 * the modules are started and mode 0x13 is set before each test body, and again for each run of
 * the AddLight comparison.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "modules/keys/keys.h"
#include "modules/vga/vga.h"
#include "tests/support/test_support.h"

namespace {
using pc::PortWrite;

// Keeps the order of the writes. The low four bits of a value choose the write bank, the high four
// the read bank, so 17 = 0x11 is bank 1 for both.
std::vector<uint8_t> BankWrites(const std::vector<PortWrite>& trace) {
  std::vector<uint8_t> banks;
  for (const PortWrite& w : trace)
    if (w.port == 0x3CD) banks.push_back(static_cast<uint8_t>(w.value));
  return banks;
}

class VgaCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    keys::StartUp();
    vga::StartUp(vga::kBothBanksClearAll);
    vga::SetVideoMode(0x13);
  }
  const std::vector<uint8_t>& vram() { return pc_.machine().vga.vram(); }
  std::span<uint8_t> edit() { return pc_.machine().vga.video_memory().Edit(); }
  testing_support::MachineFixture pc_;
};

TEST_F(VgaCoreTest, StartUpReadsFontPointersAndStartValues) {
  EXPECT_EQ(vga::UpperFontPtr, pc_.machine().memory.Vector(0x1F));
  // The ROM 8x8 font: glyph 'A' is not blank.
  const uint32_t a = vga::RomFontPtr.Linear() + 'A' * 8;
  // Counts the glyph's rows that have a pixel set, not the pixels, so it is at most 8.
  int bits = 0;
  for (int i = 0; i < 8; ++i) bits += pc_.machine().memory.Read(a + i) != 0;
  EXPECT_GT(bits, 3);
  EXPECT_EQ(vga::ScreenWidth, 320);
  EXPECT_EQ(vga::PageStart2, 16000);
  EXPECT_EQ(vga::VisiblePage, 1);
  EXPECT_EQ(vga::HiddenPage, 2);
  EXPECT_EQ(vga::ClipRight, 319);
  EXPECT_EQ(vga::ClipBottom, 199);
}

TEST_F(VgaCoreTest, PutPixelSelectsTheBankOfTheLinearAddress) {
  struct Case {
    uint16_t width, x, y;
    uint32_t linear;
    std::vector<uint8_t> banks;
  };
  const Case cases[] = {
      {320, 319, 199, 63999, {0, 0}},
      {640, 0, 103, 65920, {17, 0}},
  };
  // 103 * 640 = 65920 lies 384 bytes into bank 1, hence 17; 199 * 320 + 319 = 63999 is still in
  // bank 0. Either way a 0 follows, so bank 0 is left selected.
  for (const Case& c : cases) {
    vga::ScreenWidth = c.width;
    auto& trace = pc_.TracePorts();
    vga::PutPixel(c.x, c.y, 77);
    EXPECT_EQ(BankWrites(trace), c.banks) << c.width;
    EXPECT_EQ(vram()[c.linear], 77) << c.width;
  }
}

// AddLight's faster equivalent leaves what the plain one (a GetPixel and a PutPixel of the lit
// colour for each pixel) leaves: memory, bytes counted, the bank writes (in order, where a trace
// is kept) and the frame's count of them; at width 320 and wide, where rows cross banks, for
// both kinds of bank select.
TEST(VgaAddLight, TheFastOneLeavesWhatThePlainOneLeaves) {
  struct Case {
    const char* what;
    vga::Variant variant;
    uint16_t width;
    bool trace;
  };
  const Case cases[] = {
      {"320 wide", vga::kBothBanksClearAll, 320, false},
      {"320 wide, traced", vga::kBothBanksClearAll, 320, true},
      {"1024 wide", vga::kBothBanksClearAll, 1024, false},
      {"1024 wide, write bank alone", vga::kWriteBankClearTo640, 1024, false},
      {"1024 wide, traced", vga::kBothBanksClearAll, 1024, true},
  };
  std::vector<vga::PixelLight> pixels;
  for (uint16_t i = 0; i < 3000; ++i) {  // more than one run of the card's, some pixels twice
    // The coordinates repeat together every 1600 steps: i = 0 and i = 1600 both give (0, 0). The
    // last 1400 entries therefore light a pixel that is already lit, and must build on the first
    // result.
    pixels.push_back({static_cast<uint16_t>(i * 37 % 320), static_cast<uint16_t>(i * 11 % 200),
                      static_cast<uint8_t>(i % 7 == 0 ? 255 : i * 29 % 256)});
  }
  // Without a fast routine both runs would be plain, and their agreement would prove nothing.
  ASSERT_NE(vga::kFastPaths.add_light, nullptr);
  for (const Case& c : cases) {
    auto run = [&](bool fast) {
      testing_support::MachineFixture pc_;
      pc::Machine& m = pc_.machine();
      keys::StartUp();
      vga::StartUp(c.variant);
      vga::SetVideoMode(0x13);
      vga::ScreenWidth = c.width;
      auto vram = m.vga.video_memory().Edit();
      // With o * 7 alone the bytes would repeat every 256 and all banks would look alike; o / 1021
      // makes a pixel read from the wrong bank show.
      for (uint32_t o = 0; o < vram.size(); ++o) vram[o] = static_cast<uint8_t>(o * 7 + o / 1021);
      std::vector<pc::PortWrite> none;
      std::vector<pc::PortWrite>& trace = c.trace ? pc_.TracePorts() : none;
      vga::Fast = fast ? vga::kFastPaths : vga::FastPaths{};
      vga::AddLight(pixels);
      // Fast is a global, so it is put back for the tests that follow.
      vga::Fast = vga::kFastPaths;
      m.port_trace = nullptr;
      const uint64_t bytes = m.vga.video_memory().bytes_written();
      const uint8_t select = m.vga.segment_select();
      m.Wait(m.vga.NextRetraceNs(m.now_ns()) - m.now_ns() + 1);  // the frame's activity, handed over
      return std::tuple(m.vga.vram(), bytes, select, m.frame_activity().port_writes[0x3CD], BankWrites(trace));
    };
    const auto fast = run(true), plain = run(false);
    EXPECT_TRUE(fast == plain) << c.what;
    // Two selects a pixel, the bank and then 0, make 6000; this catches both runs agreeing on a
    // wrong count.
    EXPECT_EQ(std::get<3>(plain), 2 * pixels.size()) << c.what;
  }
}

TEST_F(VgaCoreTest, ParticleCopyWritesTheBankNumberAlone) {
  vga::StartUp(vga::kWriteBankClearTo640);
  auto& trace = pc_.TracePorts();
  vga::SetBank(1);
  EXPECT_EQ(BankWrites(trace), std::vector<uint8_t>{1});
}

TEST_F(VgaCoreTest, ClearScreenAtWidth320ClearsOnlyTheSelectedBank) {
  // Fills banks 0 to 2, so that the bytes on either side of bank 1 show a clear that runs over.
  std::fill_n(edit().begin(), 0x30000, 0xAA);
  vga::SetBank(1);
  auto& trace = pc_.TracePorts();
  vga::ClearScreen();
  EXPECT_TRUE(BankWrites(trace).empty());  // bank 1 stays selected
  EXPECT_EQ(pc_.machine().vga.segment_select(), 0x11);
  EXPECT_EQ(vram()[0x0FFFF], 0xAA);
  EXPECT_EQ(vram()[0x10000], 0);
  EXPECT_EQ(vram()[0x1FFFE], 0);  // the last word of the window too
  EXPECT_EQ(vram()[0x1FFFF], 0);
  EXPECT_EQ(vram()[0x20000], 0xAA);
}

TEST_F(VgaCoreTest, ClearScreenWideClearsFurtherBanksAndEndsOnBankZero) {
  struct Case {
    vga::Variant variant;
    uint16_t width;
    uint8_t selected;
    int last_cleared_bank;
  };
  const Case cases[] = {
      {vga::kBothBanksClearAll, 800, 3, 15},
      {vga::kBothBanksClearAll, 800, 0, 15},
      {vga::kBothBanksClearAll, 640, 0, 4},
      {vga::kBothBanksClearTo640, 800, 0, 4},
  };
  for (const Case& c : cases) {
    vga::StartUp(c.variant);
    vga::ScreenWidth = c.width;
    std::ranges::fill(edit(), 0xAA);
    vga::SetBank(c.selected);
    vga::ClearScreen();
    EXPECT_EQ(pc_.machine().vga.segment_select(), 0) << c.width;
    for (int bank = 0; bank < 16; ++bank) {
      // The selected bank is cleared first, then banks 1 up to the last. Bank 0 is cleared only if
      // it was selected: with bank 3 selected at width 800 it keeps its 0xAA. At width 640 the
      // last is bank 4, as 640 * 480 = 307200 bytes end there.
      const bool cleared = bank == c.selected || (bank >= 1 && bank <= c.last_cleared_bank);
      EXPECT_EQ(vram()[bank * 65536 + 12345], cleared ? 0 : 0xAA) << "width " << c.width << " bank " << bank;
    }
  }
}

TEST_F(VgaCoreTest, SetScreenWidthWritesTheOffsetRegister) {
  auto& trace = pc_.TracePorts();
  vga::SetScreenWidth(320);
  EXPECT_EQ(trace, (std::vector<PortWrite>{{0x3D4, 0x13, false}, {0x3D5, 0x40, false}}));
  EXPECT_EQ(vga::ScreenWidth, 320);
}

TEST_F(VgaCoreTest, SetDisplayStartWritesHighRegisterFirst) {
  auto& trace = pc_.TracePorts();
  vga::SetDisplayStart(0x3E80);
  // A word written to 0x3D4 carries the register number in its low byte and the value in its high
  // byte: 0x3E goes to register 0x0C and 0x80 to 0x0D, together 0x3E80.
  EXPECT_EQ(trace, (std::vector<PortWrite>{{0x3D4, 0x3E0C, true}, {0x3D4, 0x800D, true}}));
  EXPECT_EQ(pc_.machine().vga.crtc.DisplayStart(), 0x3E80u);
}

TEST_F(VgaCoreTest, FlipPageAlternatesBetweenTheTwoStarts) {
  vga::FlipPage();
  // The start counts units of four bytes: 16000 * 4 = 64000 = 320 * 200, just past the first page.
  EXPECT_EQ(pc_.machine().vga.crtc.DisplayStart(), 16000u);
  EXPECT_EQ(vga::VisiblePage, 2);
  EXPECT_EQ(vga::HiddenPage, 1);
  vga::FlipPage();
  EXPECT_EQ(pc_.machine().vga.crtc.DisplayStart(), 0u);
  EXPECT_EQ(vga::VisiblePage, 1);
  EXPECT_EQ(vga::HiddenPage, 2);
}

TEST_F(VgaCoreTest, DisplayStart16384ShowsBankOne) {
  vga::SetBank(1);
  pc::PokeB(0xA000, 0, 42);                  // (0, 0) of bank 1
  pc::PokeB(0xA000, 320 * 199 + 319, 43);    // (319, 199) of bank 1
  vga::SetBank(0);
  pc::PokeB(0xA000, 0, 7);
  // 16384 * 4 = 65536, the first byte of bank 1.
  vga::SetDisplayStart(16384);
  const pc::Frame& f = pc_.machine().Screen();
  ASSERT_EQ(f.width, 320);
  ASSERT_EQ(f.height, 200);
  EXPECT_EQ(f.pixels[0], 42);
  EXPECT_EQ(f.pixels[320 * 199 + 319], 43);
  vga::SetDisplayStart(0);
  EXPECT_EQ(pc_.machine().Screen().pixels[0], 7);
}

TEST_F(VgaCoreTest, SetPaletteEntryWritesIndexThenComponents) {
  auto& trace = pc_.TracePorts();
  vga::SetPaletteEntry(64, 32, 21, 20);
  EXPECT_EQ(trace, (std::vector<PortWrite>{{0x3C8, 64, false}, {0x3C9, 32, false}, {0x3C9, 21, false},
                                           {0x3C9, 20, false}}));
  const auto& rgb = pc_.machine().vga.dac.rgb;
  EXPECT_EQ(rgb[64 * 3], 32);
  EXPECT_EQ(rgb[64 * 3 + 1], 21);
  EXPECT_EQ(rgb[64 * 3 + 2], 20);
}

TEST_F(VgaCoreTest, GetPixelReadsTheWindowAtStride320) {
  // Offset 3205; a stride of 640 would read offset 6405 instead.
  pc::PokeB(0xA000, 320 * 10 + 5, 99);
  vga::ScreenWidth = 640;  // ignored by GetPixel
  EXPECT_EQ(vga::GetPixel(5, 10), 99);
}

TEST_F(VgaCoreTest, WaitRetraceReturnsAtTheStartOfTheNextRetrace) {
  pc::Machine& m = pc_.machine();
  const int64_t first_retrace = m.vga.NextRetraceNs(m.now_ns());
  vga::WaitRetrace();
  EXPECT_GE(m.now_ns(), first_retrace);
  EXPECT_LT(m.now_ns(), first_retrace + 20'000);
  EXPECT_TRUE(pc::In(0x3DA) & 0x08);
  // Called during the retrace, it waits for the next one: one refresh later.
  const int64_t t = m.now_ns();
  vga::WaitRetrace();
  // One refresh at 70.086 Hz is about 14.27 ms; the tolerance of 30 us leaves room for the
  // polling.
  EXPECT_NEAR(static_cast<double>(m.now_ns() - t), 1e9 / 70.086, 30'000.0);
}

TEST_F(VgaCoreTest, ModeSetLoadsTheDefaultPalette) {
  const auto& rgb = pc_.machine().vga.dac.rgb;
  auto entry = [&](int i) { return std::array<int, 3>{rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]}; };
  EXPECT_EQ(entry(1), (std::array<int, 3>{0, 0, 42}));
  // Components run from 0 to 63. Entry 6 is brown: its green is 21, half of the 42 that would make
  // it dark yellow.
  EXPECT_EQ(entry(6), (std::array<int, 3>{42, 21, 0}));
  EXPECT_EQ(entry(15), (std::array<int, 3>{63, 63, 63}));
  EXPECT_EQ(entry(23), (std::array<int, 3>{24, 24, 24}));
  EXPECT_EQ(entry(32), (std::array<int, 3>{0, 0, 63}));
  EXPECT_EQ(entry(40), (std::array<int, 3>{63, 0, 0}));
  EXPECT_EQ(entry(104), (std::array<int, 3>{0, 0, 28}));
  EXPECT_EQ(entry(247), (std::array<int, 3>{11, 12, 16}));
  EXPECT_EQ(entry(248), (std::array<int, 3>{0, 0, 0}));
}

}  // namespace
