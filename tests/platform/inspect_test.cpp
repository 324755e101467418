// The inspector's snapshot against states a test sets up, its JSON, and the panel's pictures.
#include "platform/inspect/snapshot.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/inspect/json.h"
#include "platform/inspect/panel.h"
#include "platform/machine.h"
#include "tests/support/test_support.h"

namespace {
using pc::inspect::Snapshot;
using testing_support::MachineFixture;
using testing_support::ReadFile;
using testing_support::RunProgram;
using testing_support::TempDir;

void Register(uint16_t port, uint8_t index, uint8_t value) {
  pc::Out(port, index);
  pc::Out(static_cast<uint16_t>(port + 1), value);
}

pc::Registers Xms(uint8_t function, uint16_t dx = 0) {
  pc::Registers r{};
  r.ax = static_cast<uint16_t>(function << 8);
  r.dx = dx;
  pc::FarCall(pc::XmsDriver::kEntry, r);
  return r;
}

Snapshot Take(pc::Machine& m) { return pc::inspect::Take(m); }

struct StateCase {
  const char* name;
  std::function<void()> set_up;
  std::function<void(const Snapshot&)> check;
  const char* json;  // a line the JSON holds
};

class InspectState : public testing::TestWithParam<StateCase> {};

TEST_P(InspectState, SnapshotShowsWhatTheProgramSetUp) {
  MachineFixture pc_;
  GetParam().set_up();
  const Snapshot s = Take(pc_.machine());
  GetParam().check(s);
  const std::string json = pc::inspect::ToJson(s);
  EXPECT_NE(json.find(GetParam().json), std::string::npos) << json;
}

INSTANTIATE_TEST_SUITE_P(
    Snapshot, InspectState,
    testing::Values(
        StateCase{"PaletteEntry",
                  [] {
                    testing_support::SetMode(0x13);
                    pc::Out(0x3C8, 0x2A);
                    for (uint8_t c : {63, 20, 0}) pc::Out(0x3C9, c);
                  },
                  [](const Snapshot& s) {
                    EXPECT_EQ(s.video.dac.rgb[0x2A * 3], 63);
                    EXPECT_EQ(s.video.dac.rgb[0x2A * 3 + 1], 20);
                    EXPECT_EQ(s.video.dac.rgb[0x2A * 3 + 2], 0);
                    EXPECT_EQ(s.video.dac.write_index, 0x2B);
                  },
                  // Entries 40..47 on one line: the default 40 and 41, then the one written.
                  "[63, 0, 0], [63, 16, 0], [63, 20, 0], "},
        StateCase{"TextModeTiming",
                  [] { testing_support::SetMode(0x03); },
                  [](const Snapshot& s) {
                    EXPECT_EQ(s.video.crtc.regs[0x09], 0x4F);  // 16 scan lines a character row
                    EXPECT_EQ(s.video.misc_output, 0x67);
                    EXPECT_EQ(s.video.timing.dots_per_line, 900);
                  },
                  "\"refresh_hz\": 70.087, \"dot_clock_hz\": 28322000, \"dots_per_line\": 900, \"lines\": 449"},
        StateCase{"Banks",
                  [] {
                    testing_support::SetMode(0x13);
                    pc::Out(0x3CD, 0x21);
                  },
                  [](const Snapshot& s) {
                    EXPECT_EQ(s.video.read_bank(), 2);
                    EXPECT_EQ(s.video.write_bank(), 1);
                    EXPECT_TRUE(s.video.chained());
                  },
                  "\"read_bank\": 2, \"write_bank\": 1"},
        StateCase{"DisplayStartWithTheExtendedBits",
                  [] {
                    testing_support::SetMode(0x13);
                    Register(0x3D4, 0x0C, 0x40);
                    Register(0x3D4, 0x0D, 0x10);
                    Register(0x3D4, 0x33, 0x01);
                  },
                  [](const Snapshot& s) {
                    EXPECT_EQ(s.video.display_start(), 0x14010u);
                    EXPECT_EQ(s.video.start_byte(), 0x50040u);  // chained: four bytes an address
                    EXPECT_EQ(s.video.line_bytes(), 320u);
                  },
                  "\"display_start\": 81936, \"start_byte\": 327744"},
        StateCase{"UnchainedMapMask",
                  [] {
                    testing_support::SetMode(0x13);
                    Register(0x3C4, 0x04, 0x06);
                    Register(0x3D4, 0x14, 0x00);
                    Register(0x3D4, 0x17, 0xE3);
                    Register(0x3C4, 0x02, 0x05);
                  },
                  [](const Snapshot& s) {
                    EXPECT_FALSE(s.video.chained());
                    EXPECT_EQ(s.video.map_mask(), 0x05);
                    EXPECT_STREQ(s.video.addressing(), "byte");
                    EXPECT_EQ(s.video.line_bytes(), 320u);
                  },
                  "\"chain4\": false, \"map_mask\": 5,"},
        StateCase{"PlanarWriteMode",
                  [] {
                    testing_support::SetMode(0x12);
                    Register(0x3CE, 0x05, 0x02);
                    Register(0x3CE, 0x08, 0x0F);
                    Register(0x3CE, 0x00, 0x09);
                    Register(0x3CE, 0x01, 0x0F);
                    Register(0x3CE, 0x03, 0x18);
                  },
                  [](const Snapshot& s) {
                    EXPECT_EQ(s.video.kind, pc::Vga::Kind::kPlanar16);
                    EXPECT_EQ(s.video.write_mode(), 2);
                    EXPECT_EQ(s.video.bit_mask(), 0x0F);
                    EXPECT_EQ(s.video.set_reset(), 0x09);
                    EXPECT_EQ(s.video.enable_set_reset(), 0x0F);
                    EXPECT_STREQ(pc::inspect::FunctionName(s.video.logical_function()), "xor");
                    EXPECT_EQ(s.video.width, 640);
                    EXPECT_EQ(s.video.height, 480);
                    EXPECT_EQ(s.video.timing.lines, 525);
                  },
                  "{\"index\": 8, \"name\": \"Bit mask\", \"value\": 15}"},
        StateCase{"XmsBlock",
                  [] {
                    ASSERT_EQ(Xms(0x09, 64).ax, 1);
                    ASSERT_EQ(Xms(0x09, 3).ax, 1);
                    ASSERT_EQ(Xms(0x0A, 1).ax, 1);  // the first released again
                  },
                  [](const Snapshot& s) {
                    ASSERT_EQ(s.xms.blocks.size(), 1u);
                    EXPECT_EQ(s.xms.blocks[0].handle, 2);
                    EXPECT_EQ(s.xms.blocks[0].kib, 3u);
                    EXPECT_EQ(s.xms.total_kib, 16384u);
                    EXPECT_EQ(s.xms.free_kib, 16381u);
                  },
                  "\"free_kib\": 16381, \"blocks\": [{\"handle\": 2, \"kib\": 3}]"},
        StateCase{"MouseKeysAndSpeaker",
                  [] {
                    pc::Registers r{};
                    r.ax = 7, r.cx = 10, r.dx = 300;
                    pc::Interrupt(0x33, r);
                    pc::Machine::Current().MouseMotion(-500, 4);
                    pc::Machine::Current().MouseButton(1, true);
                    pc::Machine::Current().PushKey('a', 0x1E);
                    pc::Machine::Current().PushKey(0, 0x48);
                    pc::Out(0x43, 0xB6);
                    pc::Out(0x42, 0xA9);  // 1193182 / 0x04A9 = 1000 Hz
                    pc::Out(0x42, 0x04);
                    pc::Out(0x61, 0x03);
                  },
                  [](const Snapshot& s) {
                    EXPECT_EQ(s.mouse.x, 10);
                    EXPECT_EQ(s.mouse.y, 104);
                    EXPECT_EQ(s.mouse.x_max, 300);
                    EXPECT_EQ(s.mouse.buttons, 2);
                    ASSERT_EQ(s.keyboard.keys.size(), 2u);
                    EXPECT_EQ(s.keyboard.keys[0].character, 'a');
                    EXPECT_EQ(s.keyboard.keys[1].scan, 0x48);
                    EXPECT_TRUE(s.speaker.on);
                    EXPECT_NEAR(s.speaker.tone_hz(), 1000.0, 0.5);
                  },
                  "\"keys\": [{\"character\": 97, \"scan\": 30}, {\"character\": 0, \"scan\": 72}]"}),
    [](const testing::TestParamInfo<StateCase>& info) { return std::string(info.param.name); });

// Runs the machine to the end of the next retrace: what was written before it is the frame's.
void ToTheNextFrame() {
  while (!(pc::In(0x3DA) & 0x08)) {
  }
  while (pc::In(0x3DA) & 0x08) {
  }
}

// A byte written through the window is in the page picture it belongs to; a page is shown where
// the display start points and drawn when the frame before wrote into it, with its bytes, in
// every mode (the write bank alone draws nothing).
TEST(InspectPages, EachModeShowsItsPagesWithTheShownAndDrawnOnesMarked) {
  MachineFixture pc_;
  pc::Machine& m = pc_.machine();
  m.vga.video_memory().CountPlaces(true);
  auto pages_now = [&] { return pc::inspect::Pages(Take(m).video, m.vga.vram()); };
  testing_support::SetMode(0x13);
  ToTheNextFrame();
  pc::Out(0x3CD, 0x22);  // bank 2
  pc::PokeB(0xA000, 321, 7);
  pc::PokeW(0xA000, 0xFFF0, 0x0101);
  Register(0x3D4, 0x0C, 0x40);  // bank 1 shown
  ToTheNextFrame();
  {
    const auto pages = pages_now();
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_EQ(pages[2].name, "bank 2");
    EXPECT_EQ(pages[2].picture.width, 320);
    EXPECT_EQ(pages[2].picture.height, 204);
    EXPECT_EQ(pages[2].picture.pixels[321], 7);
    EXPECT_TRUE(pages[1].shown && !pages[1].draw);
    EXPECT_TRUE(pages[2].draw && !pages[2].shown);
    EXPECT_EQ(pages[2].drawn_bytes, 3u);
  }
  // Bank 1 selected after the flip, nothing written: no page drawn.
  pc::Out(0x3CD, 0x11);
  ToTheNextFrame();
  for (const auto& page : pages_now()) EXPECT_FALSE(page.draw) << page.name;

  // Unchained: page 2 starts 2 * 16000 bytes into each plane; plane 3 holds pixel x = 3.
  pc::Out(0x3CD, 0x00);
  Register(0x3C4, 0x04, 0x06);
  Register(0x3D4, 0x14, 0x00);
  Register(0x3D4, 0x17, 0xE3);
  Register(0x3C4, 0x02, 0x08);
  pc::PokeB(0xA000, 32000 + 80 * 5, 9);
  Register(0x3D4, 0x0C, 32000 >> 8);
  Register(0x3D4, 0x0D, 32000 & 0xFF);
  ToTheNextFrame();
  {
    const auto pages = pages_now();
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_EQ(pages[2].name, "page 2");
    EXPECT_EQ(pages[2].picture.height, 200);
    EXPECT_EQ(pages[2].picture.pixels[320 * 5 + 3], 9);
    EXPECT_TRUE(pages[2].shown && pages[2].draw);
    EXPECT_EQ(pages[2].drawn_bytes, 1u);
    EXPECT_FALSE(pages[0].shown || pages[0].draw);
  }

  // 16 colours: colour 5 through set/reset lands in planes 0 and 2 and in page 1.
  testing_support::SetMode(0x10);
  ToTheNextFrame();
  Register(0x3CE, 0x00, 0x05);
  Register(0x3CE, 0x01, 0x0F);
  Register(0x3CE, 0x08, 0x80);
  pc::PokeB(0xA000, 0x8000 + 80 * 2 + 1, 0xFF);  // pixel (8, 2) of page 1
  Register(0x3D4, 0x0C, 0x80);
  ToTheNextFrame();
  {
    const auto pages = pages_now();
    ASSERT_EQ(pages.size(), 6u);
    EXPECT_EQ(pages[4].name, "page 0");
    EXPECT_EQ(pages[5].name, "page 1");
    EXPECT_TRUE(pages[5].shown);
    EXPECT_TRUE(pages[5].draw && !pages[4].draw);
    EXPECT_EQ(pages[5].drawn_bytes, 1u);
    EXPECT_EQ(pages[5].picture.pixels[640 * 2 + 8], 5);
    EXPECT_EQ(pages[5].picture.pixels[640 * 2 + 9], 0);
    // The planes are those of the page shown.
    EXPECT_EQ(pages[0].picture.pixels[640 * 2 + 8], 1);
    EXPECT_EQ(pages[1].picture.pixels[640 * 2 + 8], 0);
    EXPECT_EQ(pages[2].picture.pixels[640 * 2 + 8], 1);
  }
}

uint32_t PixelAt(const pc::inspect::RgbImage& image, int x, int y) {
  const uint8_t* p = &image.rgb[(static_cast<size_t>(y) * image.width + x) * 3];
  return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
}

// The panel's swatch of a palette entry has its colour, and the picture keeps its pixels
// beside the panel.
TEST(InspectPanel, SwatchesShowTheDacAndThePictureSitsBesideThePanel) {
  MachineFixture pc_;
  pc::Machine& m = pc_.machine();
  testing_support::SetMode(0x13);
  pc::Out(0x3C8, 0x11);
  for (uint8_t c : {63, 0, 32}) pc::Out(0x3C9, c);
  const Snapshot s = Take(m);
  const pc::inspect::RgbImage panel = pc::inspect::RenderPanel(s, m.vga.vram());
  ASSERT_EQ(panel.width, pc::inspect::kPanelWidth);
  ASSERT_EQ(panel.height, pc::inspect::kPanelHeight);
  // Entry 0x11: row 1, column 1 of the grid (24 + 11, 22 + 11) .. + 10.
  EXPECT_EQ(PixelAt(panel, 24 + 11 + 5, 22 + 11 + 5), 0xFF0082u);

  pc::PokeB(0xA000, 0, 0x11);
  const pc::Frame& picture = m.Screen();
  const pc::inspect::RgbImage both = pc::inspect::Compose(picture, pc::inspect::DefaultScale(picture), panel);
  EXPECT_EQ(both.width, 640 + pc::inspect::kPanelWidth);
  EXPECT_EQ(both.height, 480);
  EXPECT_EQ(PixelAt(both, 1, 1), 0xFF0082u);
  EXPECT_EQ(PixelAt(both, 2, 0), 0u);
  EXPECT_EQ(PixelAt(both, 640 + 24 + 11 + 5, 22 + 11 + 5), 0xFF0082u);
}

// Inspections only read: every frame of a run is the same with them, byte for byte. A snapshot
// is of the retrace shown at its time, as a shot's picture; with a .png name the picture goes
// beside the panel at the window's scale.
TEST(InspectRun, FramesStayTheSameAndEachInspectionIsOfTheRetraceShownAtItsTime) {
  const std::string dir = TempDir("inspect-run");
  const std::vector<std::string> run = {"--headless", "--clock", "12:00:00", "--until", "1"};
  auto with = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = run;
    args.insert(args.end(), extra.begin(), extra.end());
    const auto r = RunProgram("starburst", args, dir);
    ASSERT_EQ(r.exit_code, 0) << r.err;
  };
  with({"--capture", "plain"});
  with({"--capture", "inspected", "--inspect", "0.5=i.json", "--inspect", "0.75=i.png", "--inspect", "1=end.json"});
  std::vector<std::string> frames;
  for (const auto& e : std::filesystem::directory_iterator(dir + "/plain")) frames.push_back(e.path().filename());
  ASSERT_GT(frames.size(), 60u);
  for (const std::string& f : frames)
    ASSERT_EQ(ReadFile(dir + "/plain/" + f), ReadFile(dir + "/inspected/" + f)) << f;
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir + "/inspected"), std::filesystem::directory_iterator()),
            static_cast<std::ptrdiff_t>(frames.size()));

  const std::string json = ReadFile(dir + "/i.json");
  const double t = std::stod(json.substr(json.find("\"time\": ") + 8));
  EXPECT_LE(t, 0.5);
  EXPECT_GT(t, 0.5 - 1 / 70.086);
  EXPECT_NE(json.find("\"number\": \"0x13\""), std::string::npos);
  // The CRTC as mode 0x13 loads it, and the timing it gives.
  for (const char* reg : {"\"name\": \"Horizontal total\", \"value\": 95}", "\"name\": \"Vertical total\", \"value\": 191}",
                          "\"name\": \"Overflow\", \"value\": 31}", "\"name\": \"Maximum scan line\", \"value\": 65}",
                          "\"retrace_lines\": [412, 414]"})
    EXPECT_NE(json.find(reg), std::string::npos) << reg;
  // The end of the run, one second, is no retrace: the machine as it ends.
  EXPECT_NE(ReadFile(dir + "/end.json").find("\"time\": 1.000000"), std::string::npos);

  // PNG header: width and height, big-endian, at bytes 16 and 20.
  const std::string png = ReadFile(dir + "/i.png");
  ASSERT_GT(png.size(), 24u);
  auto be32 = [&](size_t at) {
    return uint32_t{uint8_t(png[at])} << 24 | uint32_t{uint8_t(png[at + 1])} << 16 | uint32_t{uint8_t(png[at + 2])} << 8 |
           uint8_t(png[at + 3]);
  };
  EXPECT_EQ(be32(16), 640u + pc::inspect::kPanelWidth);
  EXPECT_EQ(be32(20), 480u);
}

// A host that keeps the activity the machine hands over at each retrace.
class ActivityHost final : public pc::Host {
 public:
  std::vector<pc::Activity> frames;
  int64_t NextEventNs(int64_t) const override { return INT64_MAX; }
  void Poll(pc::Machine&) override {}
  void Retrace(pc::Machine& m, int64_t) override { frames.push_back(m.frame_activity()); }
};

uint32_t CallCount(const std::array<pc::Activity::Call, pc::Activity::kCalls>& calls, int kinds, uint8_t number,
                   uint16_t function) {
  for (int i = 0; i < kinds; ++i)
    if (calls[i].number == number && calls[i].function == function) return calls[i].count;
  return 0;
}

// A loop that does the same each frame, paced by the retrace: every frame's counts are its own.
TEST(InspectActivity, EachRetraceHandsOverTheFrameThatEndedThere) {
  ActivityHost host;
  pc::MachineConfig config;
  config.host = &host;
  pc::Machine m(config);
  testing_support::SetMode(0x13);
  pc::Out(0x3CD, 0x11);  // before the first retrace: not in the frames looked at
  auto wait_retrace = [] {
    while (pc::In(0x3DA) & 8) {
    }
    while (!(pc::In(0x3DA) & 8)) {
    }
  };
  wait_retrace();
  constexpr int kFrames = 5;
  for (int frame = 0; frame < kFrames; ++frame) {
    pc::Out(0x3C8, 5);
    for (uint8_t c : {10, 20, 30}) pc::Out(0x3C9, c);
    for (uint16_t i = 0; i < 100; ++i) pc::PokeB(0xA000, i, 1);  // the chained window's own path
    pc::WriteRun(pc::AccessRun::Words(1000, 0, 50));
    pc::Registers r{};
    r.ax = 0x0F00;  // the mode
    pc::Interrupt(0x10, r);
    r.ax = 0x0003;  // the mouse
    pc::Interrupt(0x33, r);
    r.ax = 0x0800;  // XMS free memory
    pc::FarCall(pc::XmsDriver::kEntry, r);
    m.PushKey('k', 0x25);
    m.MouseMotion(1, 1);
    pc::PeekW(0x40, 0x1A);  // the BIOS keyboard head: read, not counted as a port
    wait_retrace();
  }
  ASSERT_GE(host.frames.size(), static_cast<size_t>(kFrames + 1));
  // The frames after the first wait, each from one retrace to the next.
  for (size_t f = host.frames.size() - kFrames; f < host.frames.size(); ++f) {
    const pc::Activity& a = host.frames[f];
    SCOPED_TRACE(f);
    EXPECT_EQ(a.port_writes[0x3C8], 1u);
    EXPECT_EQ(a.port_writes[0x3C9], 3u);
    EXPECT_EQ(a.port_writes[0x3CD], 0u);
    EXPECT_GT(a.port_reads[0x3DA], 2u);
    EXPECT_EQ(a.window_bytes, 200u);
    EXPECT_GE(a.retrace_waits, 1u);
    EXPECT_EQ(a.interrupt_kinds, 2);
    EXPECT_EQ(CallCount(a.interrupts, a.interrupt_kinds, 0x10, 0x0F), 1u);
    EXPECT_EQ(CallCount(a.interrupts, a.interrupt_kinds, 0x33, 0x0003), 1u);
    EXPECT_EQ(CallCount(a.far_calls, a.far_call_kinds, 0, 0x08), 1u);
    EXPECT_EQ(a.keys, 1u);
    EXPECT_EQ(a.mouse_motions, 1u);
  }
  // The snapshot takes the frame that ended last.
  EXPECT_EQ(pc::inspect::Take(m).activity.port_writes[0x3C9], 3u);
}

// The card counts what reaches video memory through the window by every path: a byte, a
// word, a fill, planar writes, an XMS move.
TEST(InspectActivity, WindowBytesAreCountedOnEveryPath) {
  MachineFixture pc_;
  pc::Machine& m = pc_.machine();
  auto written = [&] { return m.vga.video_memory().bytes_written(); };
  struct Case {
    const char* what;
    uint8_t mode;
    std::function<void()> write;
    uint64_t bytes;
  };
  const Case cases[] = {
      {"chained bytes", 0x13, [] { for (uint16_t i = 0; i < 7; ++i) pc::PokeB(0xA000, i, 1); }, 7},
      {"chained words", 0x13, [] { pc::PokeW(0xA000, 10, 0x0102); }, 2},
      {"chained fill", 0x13, [] { pc::WriteRun(pc::AccessRun::Words(0, 0, 300)); }, 600},
      {"planar byte", 0x12, [] { pc::PokeB(0xA000, 5, 0xFF); }, 1},
      {"planar fill", 0x12, [] { pc::WriteRun(pc::AccessRun::Words(0, 0, 40)); }, 80},
      {"XMS move into the window", 0x13,
       [] {
         const pc::Registers block = Xms(0x09, 1);
         // length, source handle and offset, destination handle 0 at A000:0000
         const uint8_t record[16] = {0x00, 0x02, 0, 0, static_cast<uint8_t>(block.dx), 0, 0, 0, 0, 0, 0, 0,
                                     0x00, 0x00, 0x00, 0xA0};
         for (int i = 0; i < 16; ++i) pc::PokeB(0x2000, static_cast<uint16_t>(i), record[i]);
         pc::Registers r{};
         r.ax = 0x0B00;
         r.ds = 0x2000;
         r.si = 0;
         pc::FarCall(pc::XmsDriver::kEntry, r);
         ASSERT_EQ(r.ax, 1);
       },
       512},
  };
  for (const Case& c : cases) {
    testing_support::SetMode(c.mode);
    const uint64_t before = written();
    c.write();
    EXPECT_EQ(written() - before, c.bytes) << c.what;
  }
}

}  // namespace
