// The frame's events: a known loop (wait for the retrace, select the hidden bank, clear and draw
// into it, set a palette entry, write the display start) recorded in order with its meanings,
// times and beam positions; and --trace writing them from a run.
#include "platform/events.h"

#include <gtest/gtest.h>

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
  // The code that made them, where this build can name it: this file's function.
  if (text.find("[") != std::string::npos) {
    EXPECT_NE(text.find("DrawFrame"), std::string::npos) << text;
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
