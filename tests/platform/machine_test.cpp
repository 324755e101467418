#include "platform/machine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <tuple>

#include "platform/frontend/session.h"
#include "tests/support/test_support.h"

namespace {
using testing_support::MachineFixture;

pc::MachineConfig AtTimeOfDay(int h, int m, int s) {
  pc::MachineConfig c;
  c.time_of_day_ns = ((int64_t{h} * 60 + m) * 60 + s) * pc::kNsPerSecond;
  return c;
}

uint32_t Ticks() { return pc::PeekL(0x40, 0x6C); }

void WaitMs(int ms) {
  pc::Registers r{};
  const uint32_t us = static_cast<uint32_t>(ms) * 1000;
  r.ax = 0x8600;
  r.cx = static_cast<uint16_t>(us >> 16);
  r.dx = static_cast<uint16_t>(us);
  pc::Interrupt(0x15, r);
}

TEST(MachineTime, TickCounterStartsAtTheTimeOfDayAndRunsAt18Point2Hz) {
  MachineFixture pc_(AtTimeOfDay(12, 0, 0));
  const uint32_t start = Ticks();
  EXPECT_EQ(start, static_cast<uint32_t>(43200.0 * 1193182 / 65536));
  WaitMs(10000);
  EXPECT_NEAR(static_cast<double>(Ticks() - start), 182.065, 1.0);
}

TEST(MachineTime, TickCounterWrapsAtMidnightAndSetsTheFlag) {
  MachineFixture pc_(AtTimeOfDay(23, 59, 59));
  EXPECT_GT(Ticks(), 0x1800B0u - 20);
  EXPECT_EQ(pc::PeekB(0x40, 0x70), 0);
  WaitMs(2000);
  EXPECT_LT(Ticks(), 30u);
  EXPECT_EQ(pc::PeekB(0x40, 0x70), 1);
}

TEST(MachineTime, TimeOfDayServiceFollowsTheClock) {
  MachineFixture pc_(AtTimeOfDay(9, 30, 15));
  pc::Registers r{};
  r.ax = 0x2C00;
  pc::Interrupt(0x21, r);
  EXPECT_EQ(pc::Hi(r.cx), 9);
  EXPECT_EQ(pc::Lo(r.cx), 30);
  EXPECT_NEAR(pc::Hi(r.dx), 15, 1);
}

TEST(MachineTime, RetraceBitRisesAt70Point086HzAndLastsTwoLines) {
  MachineFixture pc_;
  testing_support::SetMode(0x13);
  int rises = 0;
  bool was = false;
  int64_t rise_at = 0, high_ns = 0;
  while (pc_.machine().now_ns() < pc::kNsPerSecond) {
    const bool now = pc::In(0x3DA) & 0x08;
    if (now && !was) {
      ++rises;
      rise_at = pc_.machine().now_ns();
    }
    if (!now && was) high_ns = pc_.machine().now_ns() - rise_at;
    was = now;
  }
  EXPECT_EQ(rises, 70);
  // Bit 3 is set for lines 412..413: 2 * 800 dots at 25.175 MHz, about 64 us.
  EXPECT_NEAR(static_cast<double>(high_ns), 63'555, 1'500);
}

TEST(MachineTime, SpinningPollsJumpInsteadOfCrawling) {
  MachineFixture pc_;
  // A BIOS-tick wait like the programs' pacing: a few thousand polls at most for 5 s.
  const uint32_t target = Ticks() + 91;
  int polls = 0;
  while (Ticks() < target) ++polls;
  // Crawling at 1 us a poll would take five million; jumping takes a few per edge.
  EXPECT_LT(polls, 20'000);
  EXPECT_NEAR(pc_.machine().now_ns() / 1e9, 91 / 18.2065, 0.06);

  // A wait on the mouse and the keyboard buffer together is a spin as well.
  const int64_t until = pc_.machine().now_ns() + 5 * pc::kNsPerSecond;
  polls = 0;
  while (pc_.machine().now_ns() < until) {
    pc::Registers r{};
    r.ax = 3;
    pc::Interrupt(0x33, r);
    (void)pc::PeekW(0x40, 0x1A);
    (void)pc::PeekW(0x40, 0x1C);
    ++polls;
  }
  EXPECT_LT(polls, 20'000);
}

TEST(MachineMemory, VideoWindowFollowsTheBankRegisterInChainedMode) {
  MachineFixture pc_;
  testing_support::SetMode(0x13);
  pc::Out(0x3CD, 0x32);  // write bank 2, read bank 3
  pc::PokeB(0xA000, 5, 0x55);
  EXPECT_EQ(pc_.machine().vga.vram()[2 * 65536 + 5], 0x55);
  pc_.machine().vga.video_memory().Edit()[3 * 65536 + 5] = 0x66;
  EXPECT_EQ(pc::PeekB(0xA000, 5), 0x66);
}

TEST(MachineMemory, RomIsReadOnlyAndTheFontVectorPointsAtGlyphs) {
  MachineFixture pc_;
  const pc::FarPtr upper = pc_.machine().memory.Vector(0x1F);
  const uint8_t before = pc::PeekB(upper);
  pc::PokeB(upper, static_cast<uint8_t>(~before));
  EXPECT_EQ(pc::PeekB(upper), before);
}

}  // namespace

namespace {
// A machine in real time behind a session without window or outputs, as a window run has it.
struct RealTimeRun {
  static pc::MachineConfig Config(pc::Host* host) {
    pc::MachineConfig config;
    config.clock_mode = pc::Clock::Mode::kReal;
    config.host = host;
    return config;
  }
  RealTimeRun() : session(options, "test", {}, nullptr), machine(Config(&session)) { session.Attach(&machine); }
  pc::frontend::Options options;
  pc::frontend::Session session;
  pc::Machine machine;
};

// Real time: a program waiting for the 64 us retrace must see every one, however late the host
// wakes from its sleeps.
TEST(MachineRealTime, WaitingForTheRetraceSeesEveryRefresh) {
  RealTimeRun run;
  pc::Machine& machine = run.machine;
  testing_support::SetMode(0x13);
  auto wait_retrace = [] {
    while (pc::In(0x3DA) & 0x08) {
    }
    while (!(pc::In(0x3DA) & 0x08)) {
    }
  };
  wait_retrace();
  const int64_t start = machine.now_ns();
  constexpr int kFrames = 35;
  for (int i = 0; i < kFrames; ++i) wait_retrace();
  const double frames = (machine.now_ns() - start) * 70.086 / 1e9;
  // Each wait ends on the next retrace: 35 refreshes, not a multiple of that.
  EXPECT_NEAR(frames, kFrames, 0.5);
  // And the emulated clock keeps up with the host's.
  EXPECT_LT(machine.clock.host_ns() - machine.now_ns(), 250'000'000);  // a loaded host may wake late
}

// A host that sleeps in no time and notes where the machine asked to wake.
class SleepRecorder : public pc::Host {
 public:
  int64_t NextEventNs(int64_t) const override { return INT64_MAX; }
  void Poll(pc::Machine&) override {}
  void Retrace(pc::Machine&, int64_t t_ns) override {
    retraces.push_back(t_ns);
    sleeps_before_retrace.push_back(sleeps.size());
  }
  bool Sleep(pc::Machine& m, int64_t deadline_ns) override {
    deadlines.push_back(deadline_ns);
    sleeps.push_back(deadline_ns - m.now_ns());
    // While the picture waits for its retrace, no sleep may reach beyond it.
    if (picture_due && retraces.empty() && deadline_ns > m.vga.NextRetraceNs(m.now_ns())) slept_past_picture = true;
    return false;
  }
  void Forget() {
    deadlines.clear();
    sleeps.clear();
    retraces.clear();
    sleeps_before_retrace.clear();
  }
  std::vector<int64_t> deadlines, sleeps, retraces;
  std::vector<size_t> sleeps_before_retrace;
  bool picture_due = false;
  bool slept_past_picture = false;
};

// A real-time machine in mode 0x13 whose host notes its sleeps.
struct RecordedRun {
  RecordedRun() : machine(RealTimeRun::Config(&host)) {
    testing_support::SetMode(0x13);
  }
  SleepRecorder host;
  pc::Machine machine;
};

// A program in a timed wait draws nothing until it ends: the picture of the retrace within the
// wait goes up at once, and the machine sleeps through to the end of the wait in one go. The
// retraces come in order, each once.
TEST(MachineRealTime, AWaitShowsThePictureOfItsRetraceAtOnceAndSleepsToItsEnd) {
  RecordedRun run;
  SleepRecorder& host = run.host;
  pc::Machine& machine = run.machine;
  machine.Wait(20'000'000);  // the mode's own picture shown
  pc::PokeB(0xA000, 0, 1);
  host.Forget();
  const int64_t start = machine.now_ns();
  machine.Wait(100'000'000);
  ASSERT_FALSE(host.retraces.empty());
  EXPECT_EQ(host.retraces.front(), machine.vga.NextRetraceNs(start));
  EXPECT_EQ(host.sleeps_before_retrace.front(), 0u) << "the machine slept before showing the picture";
  EXPECT_EQ(host.deadlines, std::vector<int64_t>{start + 100'000'000});
  EXPECT_GE(host.retraces.size(), 7u);  // 70 a second
  for (size_t i = 1; i < host.retraces.size(); ++i)
    EXPECT_EQ(host.retraces[i], machine.vga.NextRetraceNs(host.retraces[i - 1])) << i;
  // With nothing new to show, a wait does not show ahead.
  host.Forget();
  machine.Wait(30'000'000);
  ASSERT_FALSE(host.retraces.empty());
  EXPECT_EQ(host.sleeps_before_retrace.front(), 1u);
}

TEST(MachineRealTime, AProgramWatchingOnlyTheKeyboardSleepsUntilInputOnceItsPictureIsShown) {
  RecordedRun run;
  SleepRecorder& host = run.host;
  constexpr int64_t kFrameNs = 14'300'000;  // a retrace edge comes at least this often
  auto spin = [&](bool retrace_too) {
    host.sleeps.clear();
    while (host.sleeps.size() < 8) {
      (void)pc::PeekW(0x40, 0x1A);
      (void)pc::PeekW(0x40, 0x1C);
      if (retrace_too) (void)pc::In(0x3DA);
    }
  };
  pc::PokeB(0xA000, 0, 1);
  spin(false);
  // Up to the retrace that shows the new pixel it wakes at the display's edges, then only for
  // input (or now and then, to stay responsive).
  int64_t before_shown = 0;
  size_t i = 0;
  for (; i < host.sleeps.size() && host.sleeps[i] <= kFrameNs; ++i) before_shown += host.sleeps[i];
  EXPECT_LE(before_shown, kFrameNs);
  EXPECT_LE(i, 4u);
  for (; i < host.sleeps.size(); ++i) EXPECT_NEAR(host.sleeps[i], pc::Machine::kKeyboardWaitNs, 1'000'000) << i;
  // Watching the retrace as well, or with the speaker sounding, it wakes for every edge.
  spin(true);
  for (int64_t s : host.sleeps) EXPECT_LE(s, kFrameNs);
  pc::Out(0x43, 0xB6);
  pc::Out(0x42, 0x97);
  pc::Out(0x42, 0x0A);
  pc::Out(0x61, 3);
  spin(false);
  for (int64_t s : host.sleeps) EXPECT_LE(s, kFrameNs);
}
}  // namespace

namespace {
TEST(MachineMemory, UnchainedWritesGoThroughTheMapMaskAndShowInterleaved) {
  MachineFixture pc_;
  testing_support::SetMode(0x13);
  pc::Out(0x3C4, 4);
  pc::Out(0x3C5, 0x06);  // chain-4 off: the unchained four-page mode
  pc::Out(0x3D4, 0x14);
  pc::Out(0x3D5, 0x00);  // doubleword addressing off
  pc::Out(0x3D4, 0x17);
  pc::Out(0x3D5, 0xE3);  // byte addressing
  pc::Out(0x3C4, 2);
  pc::Out(0x3C5, 0x02);  // plane 1 only
  pc::PokeB(0xA000, 0, 5);
  pc::Out(0x3C5, 0x0C);  // planes 2 and 3
  pc::PokeB(0xA000, 80, 6);  // the next line (80 addresses of four pixels)
  const pc::Frame& f = pc_.machine().Screen();
  EXPECT_EQ(f.pixels[0], 0);
  EXPECT_EQ(f.pixels[1], 5);
  EXPECT_EQ(f.pixels[320 + 2], 6);
  EXPECT_EQ(f.pixels[320 + 3], 6);
  // Reads come from the plane that read map select names.
  pc::Out(0x3CE, 4);
  pc::Out(0x3CF, 1);
  EXPECT_EQ(pc::PeekB(0xA000, 0), 5);
}

// Unchained memory is scanned out at the addresses CRTC 0x14 (doubleword) and 0x17 (byte or
// word mode) give: left as mode 0x13 sets them, only every fourth address is shown.
TEST(MachineMemory, UnchainedScanOutTakesItsAddressingFromTheCrtc) {
  struct Case {
    uint8_t underline, mode_control;
    int step;  // memory addresses per four pixels
  };
  const Case cases[] = {{0x40, 0xA3, 4}, {0x00, 0xA3, 2}, {0x00, 0xE3, 1}};
  for (const Case& c : cases) {
    MachineFixture pc_;
    testing_support::SetMode(0x13);
    pc::Out(0x3C4, 4);
    pc::Out(0x3C5, 0x06);
    pc::Out(0x3D4, 0x14);
    pc::Out(0x3D5, c.underline);
    pc::Out(0x3D4, 0x17);
    pc::Out(0x3D5, c.mode_control);
    pc::OutW(0x3C4, 0x0102);  // plane 0
    for (uint16_t o = 0; o < 1024; ++o) pc::PokeB(0xA000, o, static_cast<uint8_t>(o % 251 + 1));
    const pc::Frame& f = pc_.machine().Screen();
    for (int group = 0; group < 80; group += 7) {
      const int o = group * c.step;
      EXPECT_EQ(f.pixels[static_cast<size_t>(4 * group)], o % 251 + 1) << c.step << " group " << group;
      EXPECT_EQ(f.pixels[static_cast<size_t>(4 * group + 1)], 0) << c.step;
    }
    // The next line starts 80 character addresses on.
    EXPECT_EQ(f.pixels[320], 80 * c.step % 251 + 1) << c.step;
  }
}
}  // namespace

namespace {
TEST(MachineVideo, ReportsAColourVgaAndMode10ShowsItsSecondPageAtStart8000) {
  MachineFixture pc_;
  pc::Registers r{};
  r.ax = 0x1A00;
  pc::Interrupt(0x10, r);
  EXPECT_EQ(pc::Lo(r.ax), 0x1A);
  EXPECT_EQ(pc::Lo(r.bx), 0x08);
  testing_support::SetMode(0x10);
  // Write mode 2: the byte written is the colour, the bit mask picks the pixel.
  pc::Out(0x3CE, 5);
  pc::Out(0x3CF, 2);
  pc::Out(0x3CE, 8);
  pc::Out(0x3CF, 0x80);
  pc::PeekB(0xA000, 0x8000 + 80 * 349);
  pc::PokeB(0xA000, 0x8000 + 80 * 349, 12);  // page 1, last row, first pixel
  const pc::Frame& page0 = pc_.machine().Screen();
  ASSERT_EQ(page0.height, 350);
  EXPECT_EQ(page0.pixels[640 * 349], 0);
  pc::OutW(0x3D4, 0x800C);
  pc::OutW(0x3D4, 0x000D);
  const pc::Frame& page1 = pc_.machine().Screen();
  EXPECT_EQ(page1.pixels[640 * 349], 12);
  EXPECT_EQ(page1.pixels[640 * 349 + 1], 0);
  EXPECT_EQ(page1.palette[12 * 3], 63);  // light red through the attribute palette
  EXPECT_EQ(page1.palette[12 * 3 + 1], 21);
}
}  // namespace

namespace {
// Word writes and block fills land where the same bytes written one at a time land, in the
// chained window of any bank, through the planes and the bit mask when unchained, and across
// the window's end.
TEST(MachineMemory, WordWritesAndFillsMatchByteWrites) {
  struct Case {
    const char* name;
    uint8_t segment_select;
    bool unchained;
    uint16_t offset;
    uint32_t words;
    uint16_t value;
    uint8_t map_mask = 0x05;  // unchained
    uint8_t bit_mask = 0xFF;
  };
  const Case cases[] = {{"page clear", 0x00, false, 0, 32000, 0},
                        {"bank 3, two colours", 0x23, false, 100, 500, 0x1234},
                        {"to the window's end", 0x01, false, 0xFF00, 128, 0xABAB},
                        {"wraps round the window", 0x00, false, 0xFFF0, 20, 0x0102},
                        {"odd offset wraps", 0x00, false, 0xFFFF, 3, 0x0A0B},
                        {"unchained, two planes", 0x00, true, 10, 300, 0x0506},
                        {"unchained, a page in all planes", 0x00, true, 48000, 8000, 0x3F3F, 0x0F},
                        {"unchained, all planes, two bytes", 0x00, true, 1, 500, 0x0908, 0x0F},
                        {"unchained, bank 3, to the window's end", 0x33, true, 0xFF00, 128, 0x0708, 0x0E},
                        {"unchained, wraps round the window", 0x00, true, 0xFFF0, 20, 0x0102, 0x0F},
                        {"unchained, a bit mask keeps the latches' bits", 0x00, true, 10, 300, 0x0506, 0x0F, 0x3C}};
  for (const Case& c : cases) {
    std::vector<uint8_t> expected, actual;
    for (int way = 0; way < 3; ++way) {
      MachineFixture pc_;
      testing_support::SetMode(0x13);
      pc::Out(0x3CD, c.segment_select);
      if (c.unchained) {
        pc::Out(0x3C4, 4);
        pc::Out(0x3C5, 0x06);
        pc::Out(0x3C4, 2);
        pc::Out(0x3C5, c.map_mask);
        pc::Out(0x3CE, 8);
        pc::Out(0x3CF, c.bit_mask);
      }
      for (uint32_t i = 0; i < c.words; ++i) {
        const auto o = static_cast<uint16_t>(c.offset + 2 * i);
        if (way == 0) {
          pc::PokeB(0xA000, o, pc::Lo(c.value));
          pc::PokeB(0xA000, static_cast<uint16_t>(o + 1), pc::Hi(c.value));
        } else if (way == 1) {
          pc::PokeW(0xA000, o, c.value);
        }
      }
      if (way == 2) {
        const uint64_t before = pc_.machine().Screen().serial;
        pc::WriteRun(pc::AccessRun::Words(c.offset, c.value, c.words));
        EXPECT_EQ(pc_.machine().Screen().serial, before + 1) << c.name;  // the picture changed
      }
      (way == 0 ? expected : actual) = pc_.machine().vga.vram();
      if (way > 0) {
        EXPECT_TRUE(actual == expected) << c.name << (way == 1 ? ": PokeW" : ": a run of words");
      }
    }
  }
}

// The window's short cut belongs to the machine that is current: one made and dropped inside a
// test leaves the outer machine's window as it was.
TEST(MachineMemory, WindowWritesReachTheCurrentMachine) {
  MachineFixture outer;
  testing_support::SetMode(0x13);
  {
    MachineFixture inner;
    testing_support::SetMode(0x13);
    pc::Out(0x3CD, 0x01);
    pc::PokeB(0xA000, 7, 9);
    EXPECT_EQ(inner.machine().vga.vram()[65536 + 7], 9);
  }
  pc::PokeB(0xA000, 7, 4);
  EXPECT_EQ(outer.machine().vga.vram()[7], 4);
  EXPECT_EQ(outer.machine().vga.vram()[65536 + 7], 0);
  // A mode set without chain-4 (text) sends window writes through the planes again.
  testing_support::SetMode(0x03);
  pc::PokeB(0xA000, 1, 0xFF);
  EXPECT_EQ(outer.machine().vga.vram()[1], 0);
}
}  // namespace

namespace {
void ToneOn() {
  pc::Out(0x43, 0xB6);
  pc::Out(0x42, 0x97);
  pc::Out(0x42, 0x0A);
  pc::Out(0x61, 3);
}

// In real time a spin wakes only for what it reads: input alone needs no retrace edges and no
// ticks, only the host's events (and a look now and then), once the last picture has reached a
// retrace; a tone that sounds meanwhile is fed at every retrace.
TEST(MachineRealTime, ASpinWakesOnlyForWhatItPolls) {
  struct Case {
    const char* name;
    void (*poll)();
    int most_sleeps_per_second;
    int fewest_sleeps_per_second;
    void (*setup)() = nullptr;
  };
  const Case cases[] = {
      {"keyboard", [] { (void)pc::PeekW(0x40, 0x1A); }, 5, 4},
      {"keyboard and mouse",
       [] {
         pc::Registers r{};
         r.ax = 3;
         pc::Interrupt(0x33, r);
         (void)pc::PeekW(0x40, 0x1C);
       },
       5, 4},
      {"ticks", [] { (void)pc::PeekL(0x40, 0x6C); }, 19, 17},
      {"retrace", [] { (void)pc::In(0x3DA); }, 4 * 71, 2 * 70},
      {"keyboard with a tone", [] { (void)pc::PeekW(0x40, 0x1A); }, 71, 69, ToneOn},
  };
  for (const Case& c : cases) {
    RecordedRun run;
    SleepRecorder& host = run.host;
    pc::Machine& machine = run.machine;
    if (c.setup) c.setup();
    pc::PokeB(0xA000, 0, 1);  // a new picture: shown at the next retrace, whatever is polled
    host.retraces.clear();
    host.picture_due = true;
    const int64_t start = machine.now_ns();
    while (machine.now_ns() < start + 2 * pc::kNsPerSecond) c.poll();
    ASSERT_FALSE(host.deadlines.empty()) << c.name;
    EXPECT_FALSE(host.slept_past_picture) << c.name;
    EXPECT_FALSE(host.retraces.empty()) << c.name;
    const size_t per_second = host.deadlines.size() / 2;
    EXPECT_LE(per_second, static_cast<size_t>(c.most_sleeps_per_second) + 1) << c.name;
    EXPECT_GE(per_second, static_cast<size_t>(c.fewest_sleeps_per_second)) << c.name;
  }
}
}  // namespace

namespace {
// A pause (the machine held by the front end) neither counts as emulated time nor leaves the
// machine to race through it afterwards: the next wait still takes its real time.
TEST(MachineRealTime, AfterAHoldTheClockGoesOnAtTheHostsPace) {
  RealTimeRun run;
  pc::Machine& machine = run.machine;
  const timespec pause{0, 300'000'000};
  const int64_t before = machine.now_ns();
  nanosleep(&pause, nullptr);
  machine.clock.Hold(300'000'000);
  machine.clock.Update();
  EXPECT_LT(machine.now_ns() - before, 100'000'000) << "the held time counted";
  const auto wall = [] {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
  };
  const int64_t start = wall();
  machine.Wait(50'000'000);
  EXPECT_GE(wall() - start, 45'000'000) << "the wait after the hold did not take real time";
}
}  // namespace

namespace {
// The picture's serial grows by one exactly when what is shown may have changed: writes that
// only prepare the CPU's next access (indexes, the map mask, the graphics controller, the banks),
// reads, input and plain memory leave it; video memory, the shown registers, the text screen,
// a mode set and a move onto the screen move it.
TEST(MachinePicture, TheSerialGrowsExactlyWhenThePictureMayHaveChanged) {
  struct Case {
    const char* what;
    uint8_t mode;
    void (*action)(pc::Machine&);
    bool changes;
  };
  const Case cases[] = {
      {"nothing", 0x13, [](pc::Machine&) {}, false},
      {"status, window and data-area reads", 0x13,
       [](pc::Machine&) {
         (void)pc::In(0x3DA);
         (void)pc::PeekB(0xA000, 5);
         (void)pc::PeekW(0x40, 0x1A);
       },
       false},
      {"index, map mask, graphics and bank registers", 0x13,
       [](pc::Machine&) {
         pc::OutW(0x3C4, 0x0302);
         pc::OutW(0x3CE, 0xFF08);
         pc::Out(0x3D4, 0x0C);
         pc::Out(0x3C8, 4);
         pc::Out(0x3CD, 0x11);
       },
       false},
      {"a key and memory outside the screen", 0x13,
       [](pc::Machine& m) {
         m.PushKey('a', 0x1E);
         pc::PokeB(0x2000, 0, 1);
       },
       false},
      {"a chained window byte", 0x13, [](pc::Machine&) { pc::PokeB(0xA000, 64000, 1); }, true},
      {"a chained window word", 0x13, [](pc::Machine&) { pc::PokeW(0xA000, 100, 0x0101); }, true},
      {"a planar window byte", 0x12, [](pc::Machine&) { pc::PokeB(0xA000, 100, 0xFF); }, true},
      {"a colour", 0x13,
       [](pc::Machine&) {
         pc::Out(0x3C8, 4);
         for (int i = 0; i < 3; ++i) pc::Out(0x3C9, 0x3F);
       },
       true},
      {"the display start", 0x13, [](pc::Machine&) { pc::OutW(0x3D4, 0x100C); }, true},
      {"registers written with what they hold", 0x13,
       [](pc::Machine&) {
         pc::OutW(0x3D4, 0x000C);  // the display start is 0 after the mode set
         pc::OutW(0x3C4, 0x0E04);  // chain-4 as it is
         pc::OutW(0x3CE, 0xFF08);
       },
       false},
      {"the text screen", 0x03, [](pc::Machine&) { pc::PokeB(0xB800, 0, 'A'); }, true},
      {"a teletype character", 0x03,
       [](pc::Machine&) {
         pc::Registers r{};
         r.ax = 0x0E41;
         pc::Interrupt(0x10, r);
       },
       true},
      {"a mode set", 0x13, [](pc::Machine&) { testing_support::SetMode(0x13); }, true},
      {"video memory edited directly", 0x12, [](pc::Machine& m) { m.vga.video_memory().Edit()[0] = 0xFF; }, true},
  };
  for (const Case& c : cases) {
    MachineFixture pc_;
    testing_support::SetMode(c.mode);
    pc::Machine& m = pc_.machine();
    const uint64_t before = m.Screen().serial;
    EXPECT_EQ(m.Screen().serial, before) << c.what << ": asked again";
    c.action(m);
    EXPECT_EQ(m.Screen().serial, before + (c.changes ? 1 : 0)) << c.what;
    pc::Frame fresh;
    m.vga.Scanout(m.memory, &fresh);
    EXPECT_EQ(m.Screen(), fresh) << c.what << ": the picture held is the one a scan-out makes";
  }
}

// Reading video memory leaves the record of writes alone: the next planar picture is still
// made from what was written, and says what changed. A direct edit is seen, the picture made
// whole.
TEST(MachinePicture, ReadingVideoMemoryKeepsTheRecordAndAnEditIsSeen) {
  MachineFixture pc_;
  testing_support::SetMode(0x12);
  pc::Machine& m = pc_.machine();
  (void)m.Screen();
  (void)m.vga.vram()[0];
  pc::PokeB(0xA000, 80, 0x80);  // the first pixel of row 1, colour 15
  const pc::Frame& after_write = m.Screen();
  EXPECT_EQ(after_write.pixels[640], 15);
  EXPECT_FALSE(after_write.changed.empty()) << "made from the record of writes";
  m.vga.video_memory().Edit()[4 * 160] = 0x80;  // plane 0 of row 2's first byte: colour 1
  const pc::Frame& after_edit = m.Screen();
  EXPECT_EQ(after_edit.pixels[2 * 640], 1);
  EXPECT_TRUE(after_edit.changed.empty()) << "an edit makes the picture whole";
}
}  // namespace

namespace {
// Machines may go in any order: the newest one alive is current, and the program side's
// window writes reach it (a freed machine would show under the sanitizers).
TEST(MachineLifetime, MachinesDestroyedInAnyOrderLeaveTheNewestAliveCurrent) {
  std::array<int, 3> order = {0, 1, 2};
  do {
    std::array<std::unique_ptr<pc::Machine>, 3> machines;
    for (auto& m : machines) {
      m = std::make_unique<pc::Machine>();
      testing_support::SetMode(0x13);
    }
    for (int gone : order) {
      machines[gone].reset();
      pc::Machine* newest = nullptr;
      for (auto& m : machines)
        if (m) newest = m.get();
      if (newest == nullptr) break;
      EXPECT_EQ(&pc::Machine::Current(), newest);
      pc::PokeB(0xA000, 9, static_cast<uint8_t>(gone + 1));  // the chained window's short cut
      pc::WriteRun(pc::AccessRun::Words(100, 0x0505, 4));
      EXPECT_EQ(newest->vga.vram()[9], gone + 1);
      EXPECT_EQ(newest->vga.vram()[107], 5);
      EXPECT_EQ(newest->Screen().pixels[9], gone + 1);
    }
  } while (std::next_permutation(order.begin(), order.end()));
  pc::Machine again;  // and one made afterwards is current
  EXPECT_EQ(&pc::Machine::Current(), &again);
}
}  // namespace

namespace {
// A 16-bit port write is one trip through the machine, and does what its two bytes would:
// an index and its data, a data port and the next, ports of two devices, a port nobody claims.
TEST(MachinePorts, AWordWriteDoesWhatItsTwoByteWritesDo) {
  struct Case {
    uint16_t port, value;
  };
  const Case cases[] = {{0x3C4, 0x0302}, {0x3C4, 0x0604}, {0x3CE, 0x0205}, {0x3CE, 0x3C08}, {0x3D4, 0x500D},
                        {0x3C8, 0x2A07}, {0x3CC, 0x1234}, {0x3CD, 0x0511}, {0x42, 0xB6A9}, {0x3DF, 0x0101}};
  auto state = [](pc::Machine& m) {
    const pc::Vga& v = m.vga;
    return std::make_tuple(v.sequencer.regs, v.sequencer.index, v.graphics.regs, v.graphics.index, v.crtc.regs,
                           v.crtc.index, v.dac.rgb, v.dac.write_index, v.segment_select(), m.speaker.audible());
  };
  for (const Case& c : cases) {
    MachineFixture bytes;
    testing_support::SetMode(0x12);
    pc::Out(c.port, pc::Lo(c.value));
    pc::Out(static_cast<uint16_t>(c.port + 1), pc::Hi(c.value));
    pc::PokeB(0xA000, 3, 0x5A);
    const auto by_bytes = state(bytes.machine());
    const std::vector<uint8_t> vram_by_bytes(bytes.machine().vga.vram().begin(), bytes.machine().vga.vram().begin() + 64);
    MachineFixture word;
    testing_support::SetMode(0x12);
    auto& trace = word.TracePorts();
    pc::OutW(c.port, c.value);
    EXPECT_EQ(trace, (std::vector<pc::PortWrite>{{c.port, c.value, true}})) << std::hex << c.port;
    pc::PokeB(0xA000, 3, 0x5A);
    EXPECT_TRUE(state(word.machine()) == by_bytes) << std::hex << c.port << " " << c.value;
    EXPECT_TRUE(std::equal(vram_by_bytes.begin(), vram_by_bytes.end(), word.machine().vga.vram().begin()))
        << std::hex << c.port << " " << c.value;
  }
}
}  // namespace
