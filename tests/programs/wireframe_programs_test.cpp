// What wirecube and wirefigure share as programs of the graphics library: the driver file found
// or one line saying why not, and any key ending them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include <sys/stat.h>

#include "platform/bgi/graph.h"
#include "tests/support/test_support.h"

namespace {
using testing_support::CountFiles;
using testing_support::RunProgram;
using testing_support::TempDir;
using testing_support::WriteFile;

// Runs each program against five states of the driver path, ten runs in all. Every run must end
// with code 1 and leave stdout empty; its single stderr line must begin with the program's name,
// contain the directory passed to --bgi-dir and give the reason that fits the case.
TEST(WireframeRuns, WithoutAReadableDriverBothEndWithCode1NothingOnStdoutAndOneLineSayingWhy) {
  const std::string driver = bgi::kVgaDriverFile;
  struct Case {
    const char* what;
    void (*make)(const std::string& dir);  // puts something at DIR/EGAVGA.BGI, or nothing
    const char* says;
  };
  const Case cases[] = {
      {"no directory", [](const std::string&) {}, "(--bgi-dir DIR names the driver directory)"},
      {"no file", [](const std::string& dir) { std::filesystem::create_directories(dir); },
       "(--bgi-dir DIR names the driver directory)"},
      {"a directory", [](const std::string& dir) { std::filesystem::create_directories(dir + "/" + bgi::kVgaDriverFile); },
       "': Is a directory"},
      // Opening a FIFO for reading would wait for a writer for ever.
      {"a FIFO",
       [](const std::string& dir) {
         // A failed ASSERT leaves only this lambda, not the test, and compiles here because the
         // lambda returns void.
         std::filesystem::create_directories(dir);
         ASSERT_EQ(mkfifo((dir + "/" + bgi::kVgaDriverFile).c_str(), 0644), 0);
       },
       "': not a regular file"},
      // Opens, then fails to read: as a disk error would.
      {"a read error",
       [](const std::string& dir) {
         std::filesystem::create_directories(dir);
         // The link is resolved by the process that opens it, so the program meets its own memory.
         // Its first bytes lie at address 0, which is not mapped, and reading there gives EIO, the
         // error text expected below.
         std::filesystem::create_symlink("/proc/self/mem", dir + "/" + bgi::kVgaDriverFile);
       },
       "': Input/output error"},
  };
  int n = 0;
  for (const char* program : {"wirecube", "wirefigure"}) {
    for (const Case& c : cases) {
      // The counter runs on across both programs, giving wirecube1 to wirecube5 and wirefigure6 to
      // wirefigure10. TempDir creates only the parent, so "drivers" does not exist until a case
      // makes it, as "no directory" needs.
      const std::string dir = TempDir(std::string(program) + std::to_string(++n)) + "/drivers";
      c.make(dir);
      const auto r = RunProgram(program, {"--headless", "--until", "1", "--bgi-dir", dir});
      SCOPED_TRACE(std::string(program) + ", " + c.what + ": " + r.err);
      EXPECT_EQ(r.exit_code, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
      EXPECT_NE(r.err.find(dir), std::string::npos);
      EXPECT_NE(r.err.find(c.says), std::string::npos);
      // Searching backwards from position 0 can match only at the very start, so this is a prefix
      // test.
      EXPECT_EQ(r.err.rfind(std::string(program) + ": ", 0), 0u);
    }
  }
}

TEST(WireframeRuns, FindTheirDriversFromAnyDirectoryInTheBuildAndWhenInstalled) {
  const std::string elsewhere = TempDir("elsewhere");
  for (const char* program : {"wirecube", "wirefigure"}) {
    const auto r = RunProgram(program, {"--headless", "--until", "0.1"}, elsewhere);
    EXPECT_EQ(r.exit_code, 0) << program << ": " << r.err;
  }
  // An installation: PREFIX/bin/wirecube and PREFIX/share/vgademos/bgi.
  const std::filesystem::path prefix = TempDir("prefix");
  std::filesystem::create_directories(prefix / "bin");
  std::filesystem::create_directories(prefix / "share/vgademos/bgi");
  std::filesystem::copy_file(std::string(VGADEMOS_BIN_DIR) + "/wirecube", prefix / "bin/wirecube");
  std::filesystem::copy_file(std::string(VGADEMOS_BGI_DIR) + "/" + bgi::kVgaDriverFile,
                             prefix / "share/vgademos/bgi" / bgi::kVgaDriverFile);
  // Started by a path relative to the directory it runs in, wherever the scratch folder lies.
  const std::string installed = std::filesystem::relative(prefix / "bin/wirecube", elsewhere).string();
  const auto r = RunProgram(installed, {"--headless", "--until", "0.1"}, elsewhere);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::filesystem::remove(prefix / "share/vgademos/bgi" / bgi::kVgaDriverFile);
  const auto without = RunProgram(installed, {"--headless", "--until", "0.1"}, elsewhere);
  EXPECT_EQ(without.exit_code, 1);
  EXPECT_NE(without.err.find((prefix / "share/vgademos/bgi").string()), std::string::npos) << without.err;
}

TEST(WireframeRuns, AnyKeyEndsThemWithinAFrame) {
  for (const char* program : {"wirecube", "wirefigure"}) {
    const std::string dir = TempDir(std::string("key-") + program);
    // The script and the capture directory are given by relative names, which work because
    // RunProgram starts the program in this directory.
    WriteFile(dir + "/s", "0.5 key Space\n");
    const auto r = RunProgram(program, {"--headless", "--script", "s", "--until", "5", "--capture", "frames"}, dir);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "");
    // About 30 refreshes at 59.94 Hz (640 x 480) or 35 at 70.09 Hz (640 x 350) before 0.5 s.
    const int frames = CountFiles(dir + "/frames");
    // One range serves both modes: 0.5 s gives 29.97 refreshes at 59.94 Hz and 35.05 at 70.09 Hz,
    // with a little slack either side. A key that was ignored would let the run reach 5 s and
    // leave about 300 or 350 pictures.
    EXPECT_GE(frames, 29) << program;
    EXPECT_LE(frames, 37) << program;
  }
}

}  // namespace
