// The frame's events: a known loop (wait for the retrace, select the hidden bank, clear and draw
// into it, set a palette entry, write the display start) recorded in order with its meanings,
// times and beam positions; and --trace writing them from a run.
#include "platform/events.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "tests/support/test_support.h"

namespace {
using pc::Event;
using testing_support::MachineFixture;

void WaitRetraceStart() {
  while (pc::In(0x3DA) & 8) {
  }
  while (!(pc::In(0x3DA) & 8)) {
  }
}

// One frame of a double-buffered loop in mode 13h.
void DrawFrame() {
  WaitRetraceStart();
  pc::Out(0x3CD, 0x11);  // write and read bank 1
  for (uint16_t o = 100; o < 110; ++o) pc::PokeB(0xA000, o, 0);  // the old dots off
  for (uint16_t o = 200; o < 205; ++o) pc::PokeB(0xA000, o, 7);  // the new ones
  pc::Out(0x3C8, 40);
  pc::Out(0x3C9, 63);
  pc::Out(0x3C9, 0);
  pc::Out(0x3C9, 0);
  pc::OutW(0x3D4, 0x400C);
  pc::OutW(0x3D4, 0x000D);
}

TEST(Events, AKnownLoopIsRecordedInOrderWithItsMeaning) {
  MachineFixture pc_;
  testing_support::SetMode(0x13);
  pc::EventRecorder recorder(pc_.machine().vga);
  pc_.machine().Record(&recorder);
  DrawFrame();
  WaitRetraceStart();  // the frame ends at this retrace
  pc_.machine().Record(nullptr);

  const std::vector<Event>& events = recorder.last().events;
  struct Expected {
    Event::Kind kind;
    const char* meaning;  // a part of it, or of the access for window writes
  };
  using K = Event::Kind;
  const std::vector<Expected> expected = {
      {K::kPortRead, ""},  // the read that saw the retrace begin
      {K::kPortWrite, "write bank 1, read bank 1"},
      {K::kWindow, "0064..006D 10 bytes of 0, bank 1"},
      {K::kWindow, "00C8..00CC 5 bytes, bank 1"},
      {K::kPortWrite, "palette write index 40"},
      {K::kPortWrite, "component 0 = 63"},
      {K::kPortWrite, "component 1 = 0"},
      {K::kPortWrite, "palette entry 40 = 63,0,0"},
      {K::kPortWrite, "start address high = 40h: display start 4000h"},
      {K::kPortWrite, "start address low = 00h: display start 4000h"},
  };
  ASSERT_GE(events.size(), expected.size() + 1);
  const std::string text = pc::EventsText(recorder.last());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(events[i].kind, expected[i].kind) << text;
    if (events[i].kind == K::kWindow) {
      EXPECT_NE(text.find(expected[i].meaning), std::string::npos) << text;
    } else {
      EXPECT_NE(events[i].meaning.find(expected[i].meaning), std::string::npos) << events[i].meaning;
    }
  }
  // The drawing came right after the retrace began (line 412 of mode 13h's 449), at one moment:
  // drawing takes no emulated time.
  EXPECT_EQ(events[1].line, 412);
  EXPECT_EQ(events[9].t_ns, events[1].t_ns);
  // Then the wait for the next retrace, which ends the frame there.
  bool waited = false;
  for (size_t i = expected.size(); i < events.size(); ++i) waited |= events[i].kind == K::kRetraceWait;
  EXPECT_TRUE(waited) << text;
  EXPECT_GT(recorder.last().end_ns, events.back().t_ns);
  // The code that made them, where this build can name it: this file (the function's name is
  // the compiler's, which may have inlined DrawFrame).
  if (text.find("[") != std::string::npos) {
    EXPECT_NE(text.find("events_test.cpp"), std::string::npos) << text;
  }
  // Recording leaves the machine as it would be without: the bytes went where they go.
  EXPECT_EQ(pc_.machine().vga.vram()[0x10000 + 200], 7);
  EXPECT_EQ(pc_.machine().vga.dac.rgb[3 * 40], 63);
}

TEST(Events, ATraceOfARunListsTheFlipInTheDeviceWords) {
  const std::string dir = testing_support::TempDir("events_trace");
  const std::string text = dir + "/t.txt";
  const std::string json = dir + "/t.json";
  const auto run = testing_support::RunProgram(
      "starburst", {"--headless", "--until", "1", "--trace", "0.5=" + text, "--trace", "0.5=" + json});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::string lines = testing_support::ReadFile(text);
  const size_t bank = lines.find("write bank 1");
  const size_t clear = lines.find("bytes of 0, bank 1");
  const size_t start = lines.find("display start 4000h");
  ASSERT_NE(bank, std::string::npos) << lines;
  EXPECT_LT(bank, clear) << lines;
  EXPECT_LT(clear, start) << lines;
  EXPECT_NE(lines.find("line 412"), std::string::npos) << lines;
  const std::string j = testing_support::ReadFile(json);
  EXPECT_NE(j.find("\"meaning\": \"write bank 1, read bank 0\""), std::string::npos) << j;
  EXPECT_NE(j.find("\"kind\": \"retrace-wait\""), std::string::npos) << j;
}

TEST(Events, ABadTraceIsRefusedWithOneLine) {
  const auto run = testing_support::RunProgram("starburst", {"--headless", "--until", "1", "--trace", "0.5=t.png"});
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_NE(run.err.find("--trace"), std::string::npos) << run.err;
}

}  // namespace

namespace {

// The snapshot's "time" in a file --inspect wrote.
double SnapshotTime(const std::string& json) {
  const size_t at = json.find("\"time\": ");
  return at == std::string::npos ? -1 : std::stod(json.substr(at + 8));
}

// Mode 13h's retraces begin at line 412 of 449, 800 dots a line at 25.175 MHz.
double RetraceTime(int n) { return (412 + 449.0 * (n - 1)) * 800 / 25.175e6; }

struct BreakCase {
  const char* when;
  double time;        // of the snapshot, s
  const char* holds;  // a part of its JSON
};

class Breakpoints : public testing::TestWithParam<BreakCase> {};

// starburst sets its palette first (entry by entry from 1), then flips its page right after
// every retrace: the bank of the hidden page, its dots, the display start.
TEST_P(Breakpoints, TheSnapshotIsTakenAtTheFirstSuchEvent) {
  const std::string dir = testing_support::TempDir("events_break");
  const std::string path = dir + "/b.json";
  const auto run = testing_support::RunProgram(
      "starburst", {"--headless", "--until", "1", "--inspect", std::string(GetParam().when) + "=" + path});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::string json = testing_support::ReadFile(path);
  EXPECT_NEAR(SnapshotTime(json), GetParam().time, 2e-6) << json.substr(0, 200);
  EXPECT_NE(json.find(GetParam().holds), std::string::npos) << json.substr(0, 2000);
}

INSTANTIATE_TEST_SUITE_P(
    Events, Breakpoints,
    testing::Values(BreakCase{"port:3C8", 0, "\"write_index\": 1,"},       // the first entry's index
                    BreakCase{"palette:64", 0, "\"write_index\": 65,"},    // entry 64 complete
                    BreakCase{"port:3D4.0C", RetraceTime(1), "\"write_index\": 191,"},
                    BreakCase{"port:3D5.0D", RetraceTime(1), "\"write_index\": 191,"},  // the same pair
                    BreakCase{"display-start@0.5", RetraceTime(36), "\"write_index\": 191,"},
                    // the hidden page alternates: bank 1 in one frame, bank 0 in the next
                    BreakCase{"bank@0.49", RetraceTime(35), "\"segment_select\": 1,"},
                    BreakCase{"bank@0.5", RetraceTime(36), "\"segment_select\": 0,"},
                    BreakCase{"frame:10", RetraceTime(10), "\"write_index\": 191,"}),
    [](const testing::TestParamInfo<BreakCase>& info) {
      std::string name;
      for (const char* c = info.param.when; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
      return name;
    });

TEST(Events, ABreakpointOfAnotherFormIsRefusedAndOneThatNeverHappensFails) {
  const auto bad = testing_support::RunProgram("starburst", {"--headless", "--until", "1", "--inspect", "port:XY=b.json"});
  EXPECT_EQ(bad.exit_code, 2);
  EXPECT_NE(bad.err.find("WHEN=FILE.json"), std::string::npos) << bad.err;
  EXPECT_EQ(std::count(bad.err.begin(), bad.err.end(), '\n'), 1) << bad.err;
  const std::string dir = testing_support::TempDir("events_never");
  const auto never = testing_support::RunProgram(
      "starburst", {"--headless", "--until", "1", "--inspect", "palette:64@0.5=" + dir + "/n.json"});
  EXPECT_EQ(never.exit_code, 1);
  EXPECT_NE(never.err.find("not taken"), std::string::npos) << never.err;
}

}  // namespace
