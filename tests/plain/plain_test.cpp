// --plain reaches the program side, and every program of the build run headless under a fixed
// script, with and without --plain: under --plain only the plain procedures run, so every
// presented frame, the sound, what the program printed and the inspector's snapshots (the
// frame's counters among them) must be the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/frontend/options.h"
#include "platform/run.h"
#include "platform/settings.h"
#include "tests/support/test_support.h"

namespace {
using testing_support::ReadFile;
using testing_support::RunProgram;
using testing_support::TempDir;
using testing_support::WriteFile;

// How a program is run: for how long, with which options, under which input (keys, mouse and
// buttons that reach its branches). A program without a line runs 4 s without input.
struct Script {
  double seconds = 4;
  std::vector<std::string> options;
  std::string input;
};

const std::string kFlight =
    "0.3 button left down\n1.5 button left up\n1.8 mouse 6 0\n2.2 mouse 0 -4\n2.6 button right down\n"
    "3.4 button right up\n3.8 mouse -9 3\n4.2 button left down\n5.0 button left up\n";

const std::map<std::string, Script>& Scripts() {
  static const std::map<std::string, Script> scripts{
      {"starburst", {4, {}, ""}},
      {"fireworks", {6, {}, ""}},
      {"maze",
       {8,
        {},
        "0.3 key Up\n0.6 key Up\n0.9 key Left\n1.2 key Up\n1.5 key Enter\n1.8 key Up\n2.1 mouse 25 0\n"
        "2.4 mouse -40 5\n2.7 button left down\n3.6 button left up\n4.0 key Enter\n4.3 key Right\n"
        "4.6 key Down\n5.0 mouse 300 0\n5.5 mouse -500 0\n"}},
      {"morph",
       {6,
        {},
        "0.3 key t\n0.6 key t\n0.9 key Left\n1.2 key +\n1.5 key f\n1.8 key t\n2.1 key Up\n2.4 key -\n"
        "2.7 key f\n3.0 key Right\n3.3 key Down\n3.6 key t\n"}},
      // Brighter and dimmer exposures while recording, then the replay.
      {"starfield", {10, {"--clock", "10:00:00"}, "0.5 key +\n1.0 key -\n1.5 key -\n"}},
      {"bounce", {8, {}, "6.5 key Esc\n"}},
      {"wirecube", {4, {"--clock", "10:00:00"}, ""}},
      {"wirefigure", {4, {"--clock", "10:00:00"}, ""}},
      {"ring", {6, {}, kFlight}},
      {"cloud", {6, {}, kFlight}},
  };
  return scripts;
}

std::vector<std::string> BuildPrograms() {
  std::vector<std::string> names;
  std::stringstream list(VGADEMOS_PROGRAMS);
  for (std::string name; std::getline(list, name, ',');) names.push_back(name);
  return names;
}

struct Outputs {
  testing_support::RunResult result;
  std::vector<std::string> frames;       // the captured PNGs, in order
  std::string sound;                      // the WAV
  std::vector<std::string> inspections;  // JSON snapshots at a quarter, half and three quarters
};

// The share of each script's time that is run (the sanitizer build's is smaller).
#if !defined(VGADEMOS_PLAIN_SHARE)
#define VGADEMOS_PLAIN_SHARE 1
#endif
constexpr double kShare = VGADEMOS_PLAIN_SHARE;

Outputs RunOnce(const std::string& program, bool plain) {
  const auto found = Scripts().find(program);
  const Script script = found == Scripts().end() ? Script{} : found->second;
  const std::string dir = TempDir(plain ? "plain" : "fast");
  WriteFile(dir + "/input", script.input);
  const double seconds = script.seconds * kShare;
  const double times[] = {seconds / 4, seconds / 2, seconds * 3 / 4};
  std::vector<std::string> args{"--headless", "--script", "input", "--until", std::to_string(seconds),
                                "--capture", "frames", "--audio", "sound.wav"};
  for (int k = 0; k < 3; ++k) {
    args.push_back("--inspect");
    args.push_back(std::to_string(times[k]) + "=inspect" + std::to_string(k) + ".json");
  }
  args.insert(args.end(), script.options.begin(), script.options.end());
  if (plain) args.push_back("--plain");
  Outputs out;
  out.result = RunProgram(program, args, dir);
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir + "/frames")) names.push_back(e.path().string());
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) out.frames.push_back(ReadFile(n));
  out.sound = ReadFile(dir + "/sound.wav");
  for (int k = 0; k < 3; ++k) out.inspections.push_back(ReadFile(dir + "/inspect" + std::to_string(k) + ".json"));
  return out;
}

// A program that notes what the run told it.
bool g_plain_seen = false;
const pc::ProgramInfo kNoter{"noter", "", "", "", nullptr, [] { g_plain_seen = pc::CurrentSettings().plain; }};

// Through pc::Run, as a program's own command runs it, and through a Visit, as the launcher runs
// a program chosen from its menu.
TEST(PlainSetting, ReachesTheProgramThroughRunAndThroughTheLaunchersVisit) {
  for (bool plain : {true, false}) {
    std::vector<std::string> args{"noter", "--headless", "--until", "0"};
    if (plain) args.push_back("--plain");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    g_plain_seen = !plain;
    EXPECT_EQ(pc::Run(static_cast<int>(argv.size()), argv.data(), kNoter), 0);
    EXPECT_EQ(g_plain_seen, plain);
    pc::frontend::Options options;
    std::string error;
    ASSERT_TRUE(pc::frontend::ParseOptions(static_cast<int>(argv.size()), argv.data(), &options, &error)) << error;
    pc::Visit visit("noter");
    int code = 0;
    ASSERT_TRUE(visit.Open(options, "noter", &code)) << code;
    g_plain_seen = !plain;
    EXPECT_EQ(visit.RunProgram(kNoter, kNoter.body), 0);
    EXPECT_EQ(visit.Finish(0), 0);
    EXPECT_EQ(g_plain_seen, plain);
  }
}

class PlainRun : public ::testing::TestWithParam<std::string> {};

TEST_P(PlainRun, ShowsSoundsAndCountsWhatTheFastRunDoes) {
  const Outputs fast = RunOnce(GetParam(), false), plain = RunOnce(GetParam(), true);
  EXPECT_EQ(fast.result.exit_code, 0) << fast.result.err;
  EXPECT_EQ(plain.result.exit_code, fast.result.exit_code) << plain.result.err;
  EXPECT_EQ(plain.result.out, fast.result.out);
  EXPECT_EQ(plain.result.err, fast.result.err);
  ASSERT_GT(fast.frames.size(), 10u);
  ASSERT_EQ(plain.frames.size(), fast.frames.size());
  for (size_t k = 0; k < fast.frames.size(); ++k) ASSERT_TRUE(plain.frames[k] == fast.frames[k]) << "frame " << k + 1;
  EXPECT_FALSE(fast.sound.empty());
  EXPECT_TRUE(plain.sound == fast.sound) << "the sound differs";
  for (size_t k = 0; k < fast.inspections.size(); ++k) {
    ASSERT_NE(fast.inspections[k].find("\"activity\""), std::string::npos) << "snapshot " << k;
    EXPECT_EQ(plain.inspections[k], fast.inspections[k]) << "snapshot " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, PlainRun, ::testing::ValuesIn(BuildPrograms()),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param; });

}  // namespace
