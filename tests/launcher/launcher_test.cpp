// vgademos: the programs it lists, its menu driven by a script, and the programs run one after
// another in one process as the launcher runs them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "launcher/programs.h"
#include "platform/machine.h"
#include "platform/run.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::ReadPng;
using testing_support::RunProgram;
using testing_support::TempDir;
using testing_support::WriteFile;

// Presses a few keys late in the run (Up, '+', Enter: each program does something with them or
// ends), ends it at a given time and keeps a hash of every picture presented.
class FrameHashes : public pc::Host {
 public:
  explicit FrameHashes(int64_t end_ns) : end_ns_(end_ns) {}
  int64_t NextEventNs(int64_t) const override {
    return next_key_ < std::size(kKeys) ? std::min(kKeys[next_key_].time_ns, end_ns_) : end_ns_;
  }
  void Poll(pc::Machine& m) override {
    while (next_key_ < std::size(kKeys) && kKeys[next_key_].time_ns <= m.now_ns()) {
      m.PushKey(kKeys[next_key_].character, kKeys[next_key_].scan);
      ++next_key_;
    }
    if (m.now_ns() >= end_ns_) throw pc::ProgramExit{0};
  }
  void Retrace(pc::Machine& m, int64_t t_ns) override {
    const pc::Frame& f = m.Screen();
    uint64_t h = 1469598103934665603ull;  // FNV-1a over size, pixels and palette
    auto mix = [&](uint8_t b) { h = (h ^ b) * 1099511628211ull; };
    mix(static_cast<uint8_t>(f.width >> 8));
    mix(static_cast<uint8_t>(f.height >> 8));
    for (uint8_t p : f.pixels) mix(p);
    for (uint8_t c : f.palette) mix(c);
    hashes.push_back(h);
  }
  std::vector<uint64_t> hashes;
  std::string text;

 private:
  struct Key {
    int64_t time_ns;
    uint8_t character, scan;
  };
  static constexpr Key kKeys[] = {{2'000'000'000, 0, 0x48}, {2'300'000'000, '+', 0x0D}, {2'600'000'000, 0x0D, 0x1C}};
  size_t next_key_ = 0;
  int64_t end_ns_;
};

struct Outcome {
  int code;
  std::vector<uint64_t> hashes;
  std::string text;
};

Outcome RunFor(const pc::ProgramInfo& program, double seconds) {
  FrameHashes host(static_cast<int64_t>(seconds * pc::kNsPerSecond));
  pc::MachineConfig config;
  config.host = &host;
  config.text_out = [&host](std::string_view t) { host.text.append(t); };
  const int code = pc::RunOnFreshMachine(program.name, config, VGADEMOS_BGI_DIR, program.body);
  return {code, std::move(host.hashes), std::move(host.text)};
}

// The launcher runs one program after another in one process: each must start from the state
// its start-ups give it, whatever ran before, as in a process of its own.
TEST(Launcher, EveryProgramRunAgainInTheSameProcessShowsTheSameFrames) {
  const auto programs = launcher::Programs();
  ASSERT_EQ(programs.size(), 10u);
  std::vector<Outcome> first;
  for (const pc::ProgramInfo* p : programs) first.push_back(RunFor(*p, 3.0));
  for (size_t i = 0; i < programs.size(); ++i) {
    const Outcome again = RunFor(*programs[i], 3.0);
    EXPECT_EQ(again.code, first[i].code) << programs[i]->name;
    EXPECT_GT(again.hashes.size(), 50u) << programs[i]->name;
    EXPECT_EQ(again.text, first[i].text) << programs[i]->name;
    EXPECT_TRUE(again.hashes == first[i].hashes) << programs[i]->name << ": the second run differs";
  }
}

TEST(Launcher, ListsTheProgramsAndPointsAWrongNameAtTheNearest) {
  const auto list = RunProgram("vgademos", {"--list"});
  EXPECT_EQ(list.exit_code, 0);
  for (const pc::ProgramInfo* p : launcher::Programs()) {
    const std::string line = std::string(p->name) + std::string(11 - std::string(p->name).size(), ' ') + p->shows;
    EXPECT_NE(list.out.find(line), std::string::npos) << p->name;
  }
  EXPECT_NE(list.out.find("(sound)"), std::string::npos);

  struct Case {
    const char* typed;
    const char* nearest;
  };
  const Case cases[] = {{"mze", "maze"}, {"Wirefigur", "wirefigure"}, {"star", "starburst"},
                        {"bounse", "bounce"}, {"fire-works", "fireworks"}};
  for (const Case& c : cases) {
    EXPECT_EQ(launcher::ClosestName(c.typed), c.nearest) << c.typed;
    const auto wrong = RunProgram("vgademos", {c.typed});
    EXPECT_EQ(wrong.exit_code, 2) << c.typed;
    EXPECT_EQ(wrong.err, std::string("vgademos: no program '") + c.typed + "'; did you mean " + c.nearest +
                             "? (vgademos --list names them all)\n");
  }
}

// A script picks maze with its letter and Enter, Esc ends it, and the menu comes back with maze
// still chosen. Times count from the start of the visit: maze starts at 1 s.
TEST(Launcher, AScriptPicksAProgramAndTheMenuComesBackWithItChosen) {
  const std::string dir = TempDir("launcher_pick");
  WriteFile(dir + "/pick.txt", "0.5 key m\n1.0 key Enter\n4.0 key Esc\n5.0 key Esc\n");
  const auto visit = RunProgram(
      "vgademos", {"--headless", "--script", dir + "/pick.txt", "--until", "6", "--shot", "0.2=" + dir + "/menu.png",
                   "--shot", "0.8=" + dir + "/chosen.png", "--shot", "3.0=" + dir + "/maze.png", "--shot",
                   "4.5=" + dir + "/back.png"});
  ASSERT_EQ(visit.exit_code, 0) << visit.err;
  const auto alone = RunProgram("maze", {"--headless", "--until", "2.5", "--shot", "2.0=" + dir + "/alone.png"});
  ASSERT_EQ(alone.exit_code, 0) << alone.err;

  const pc::Frame menu = ReadPng(dir + "/menu.png"), chosen = ReadPng(dir + "/chosen.png");
  EXPECT_EQ(menu.width, 720);  // text mode
  EXPECT_FALSE(menu == chosen) << "the letter moved the mark";
  EXPECT_TRUE(ReadPng(dir + "/back.png") == chosen) << "the menu comes back as it was left";
  EXPECT_TRUE(ReadPng(dir + "/maze.png") == ReadPng(dir + "/alone.png"))
      << "maze from the menu shows at 2 s of its own what it shows alone";

  // So does an inspection of a moving picture: starburst, started at 1 s, at 0.37 s of its own.
  WriteFile(dir + "/burst.txt", "0.5 key s\n1.0 key Enter\n");
  const auto burst = RunProgram("vgademos", {"--headless", "--script", dir + "/burst.txt", "--until", "1.5",
                                             "--inspect", "1.37=" + dir + "/burst-visit.json"});
  ASSERT_EQ(burst.exit_code, 0) << burst.err;
  const auto burst_alone = RunProgram("starburst", {"--headless", "--until", "0.5", "--inspect",
                                                    "0.37=" + dir + "/burst-alone.json"});
  ASSERT_EQ(burst_alone.exit_code, 0) << burst_alone.err;
  EXPECT_EQ(testing_support::ReadFile(dir + "/burst-visit.json"), testing_support::ReadFile(dir + "/burst-alone.json"));

  // The run ends at the menu's Esc, before --until.
  const auto ends = RunProgram("vgademos", {"--headless", "--script", dir + "/pick.txt", "--until", "60",
                                            "--shot", "5.5=" + dir + "/late.png"});
  EXPECT_EQ(ends.exit_code, 1);
  EXPECT_NE(ends.err.find("shot at 5.500 s not taken: the run ended at 5.0"), std::string::npos) << ends.err;
}

TEST(Launcher, HelpNamesTheProgramsWithSoundAndHowTimesCount) {
  const auto help = RunProgram("vgademos", {"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find("  bounce     sound  "), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("  maze              "), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("whole\nvisit"), std::string::npos) << help.out;
  // One program's help, through the launcher or its own command, says whether it has sound.
  const auto bounce = RunProgram("vgademos", {"bounce", "--help"});
  EXPECT_NE(bounce.out.find("\nSound: a beep"), std::string::npos) << bounce.out;
  EXPECT_NE(RunProgram("wirecube", {"--help"}).out.find("\nSound: none.\n"), std::string::npos);
}

}  // namespace
