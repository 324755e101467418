/*
 * Runs the programs under test and checks what they leave behind. RunProgram starts a binary in a
 * child process with its output sent to scratch files, which are read back into the result once
 * the child has ended. Scratch directories are grouped by process and by running test, and go when
 * the test process exits normally. Captured pictures are decoded into frames, which are then
 * compared with font glyphs or with a stored golden picture. MachineFixture instead works inside
 * the test process, collecting a machine's text and traces in its own members.
 */
#include "tests/support/test_support.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/fonts/rom_fonts.h"
#include "platform/frontend/png_writer.h"

namespace testing_support {

MachineFixture::MachineFixture(pc::MachineConfig config) {
  // The callback keeps a pointer to this fixture, so the fixture must stay at its address while
  // the machine lives. It replaces any text_out the caller set.
  config.text_out = [this](std::string_view s) { text += s; };
  machine_ = std::make_unique<pc::Machine>(config);
}

std::vector<pc::PortWrite>& MachineFixture::TracePorts() {
  // Each call returns the same vector, so clearing it also empties what an earlier caller still
  // holds by reference.
  ports_.clear();
  machine_->port_trace = &ports_;
  return ports_;
}

std::vector<pc::InterruptCall>& MachineFixture::TraceInterrupts() {
  interrupts_.clear();
  machine_->interrupt_trace = &interrupts_;
  return interrupts_;
}

std::vector<std::string> Programs() {
  std::vector<std::string> names;
  std::stringstream list(VGADEMOS_PROGRAM_NAMES);
  for (std::string name; std::getline(list, name, ',');) names.push_back(name);
  return names;
}

int ExitCodeOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const pc::ProgramExit& e) {
    return e.code;
  }
  ADD_FAILURE() << "the program went on";
  return -1;
}

void SetMode(uint8_t mode) {
  pc::Registers r{};
  // The 8-bit mode fills AL and leaves AH at 0: mode 0x10 gives AX = 0x0010.
  r.ax = mode;
  pc::Interrupt(0x10, r);
}

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& dir) {
  RunResult result;
  // TempDir empties the directory, so a second run in the same test replaces the first run's
  // output files.
  const std::string out_path = TempDir("run-out") + "/out", err_path = out_path + ".err";
  const std::string binary =
      program.find('/') != std::string::npos ? program : std::string(VGADEMOS_BIN_DIR) + "/" + program;
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = open("/dev/null", O_RDONLY);
    // A path with a slash but no leading one is resolved by execv after this chdir, hence relative
    // to dir. Code 126 means the setup failed, 127 below that execv did.
    if (out < 0 || err < 0 || in < 0 || chdir(dir.c_str()) != 0) _exit(126);
    dup2(out, 1);
    dup2(err, 2);
    dup2(in, 0);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(binary.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by a signal gets 128 plus its number, as in a shell: SIGSEGV, 11, gives 139.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = ReadFile(out_path);
  result.err = ReadFile(err_path);
  return result;
}

namespace {
std::filesystem::path ProcessTempRoot() {
  return std::filesystem::temp_directory_path() / ("vgademos-" + std::to_string(getpid()));
}
// The test process removes its scratch files when it ends (children leave through _exit).
struct RemoveTempRoot {
  ~RemoveTempRoot() {
    // With an error code, a failed removal is ignored instead of throwing out of a destructor.
    std::error_code ec;
    std::filesystem::remove_all(ProcessTempRoot(), ec);
  }
} g_remove_temp_root;
}  // namespace

std::string TempDir(const std::string& name) {
  const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
  std::string test = info ? std::string(info->test_suite_name()) + "." + info->name() : "none";
  // Parameterised tests have slashes in their names, which would otherwise nest directories.
  for (char& c : test)
    if (c == '/') c = '_';
  const std::filesystem::path dir = ProcessTempRoot() / test / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir.string();
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

int CountFiles(const std::string& dir) {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) n += e.is_regular_file();
  return n;
}

pc::Frame ReadPng(const std::string& path) {
  pc::Frame frame;
  std::string error;
  EXPECT_TRUE(pc::frontend::ReadIndexedPng(path, &frame, &error)) << path << ": " << error;
  return frame;
}

std::string TextMismatch(const pc::Frame& frame, int x, int y, std::string_view text, uint8_t colour) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto ch = static_cast<unsigned char>(text[i]);
    for (int row = 0; row < 8; ++row) {
      for (int bit = 0; bit < 8; ++bit) {
        const int px = x + static_cast<int>(i) * 8 + bit, py = y + row;
        if (px < 0 || py < 0 || px >= frame.width || py >= frame.height) continue;
        // The top bit of a font byte is its leftmost pixel: bit 0 shifts by 7, bit 7 by 0.
        const bool lit = (pc::rom::kFont8x8[ch * 8u + row] >> (7 - bit)) & 1;
        const uint8_t got = frame.pixels[static_cast<size_t>(py) * frame.width + px];
        // Unlit pixels must be colour 0, so a trailing space matters: "1 " fails on a picture
        // showing "12", where the 2 lights pixels in the blank cell.
        if (got != (lit ? colour : 0)) {
          return "character " + std::to_string(i) + " ('" + std::string(1, text[i]) + "') at (" +
                 std::to_string(px) + ", " + std::to_string(py) + "): colour " + std::to_string(got);
        }
      }
    }
  }
  return "";
}

void ExpectGoldenFrame(const pc::Frame& frame, const std::string& name) {
  const std::string golden = std::string(VGADEMOS_GOLDEN_DIR) + "/" + name + ".png";
  // Into the build folder: the checkout may be read-only, and tests run in parallel.
  const std::string actual = std::string(VGADEMOS_ACTUAL_DIR) + "/" + name + "-actual.png";
  std::filesystem::create_directories(VGADEMOS_ACTUAL_DIR);
  std::string error;
  if (!std::filesystem::exists(golden)) {
    // A failed ASSERT returns from this function only; the calling test goes on.
    ASSERT_TRUE(pc::frontend::WritePng(actual, frame, &error)) << error;
    ADD_FAILURE() << "no golden frame yet: wrote " << actual << "; look at it, then copy it to " << golden
                  << " and commit it";
    return;
  }
  pc::Frame expected;
  ASSERT_TRUE(pc::frontend::ReadIndexedPng(golden, &expected, &error)) << error;
  if (expected == frame) {
    // Drops the picture left by an earlier failing run.
    std::filesystem::remove(actual);
    return;
  }
  ASSERT_TRUE(pc::frontend::WritePng(actual, frame, &error)) << error;
  size_t differing = 0;
  // Pixels are paired by index, which needs equal sizes; otherwise the count stays 0 and the test
  // still fails below.
  if (expected.width == frame.width && expected.height == frame.height) {
    for (size_t i = 0; i < frame.pixels.size(); ++i) differing += frame.pixels[i] != expected.pixels[i];
  }
  ADD_FAILURE() << name << ": frame differs from the golden (" << differing << " pixels"
                << (expected.palette != frame.palette ? ", palette differs" : "") << "); see " << actual;
}

}  // namespace testing_support
