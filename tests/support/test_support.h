// Helpers for tests: a fresh machine per test, running the real program binaries, and reading
// back their PNG output.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/frame.h"
#include "platform/machine.h"

namespace testing_support {

// A machine in virtual time with port and interrupt tracing available.
class MachineFixture {
 public:
  explicit MachineFixture(pc::MachineConfig config = {});
  pc::Machine& machine() { return *machine_; }
  std::vector<pc::PortWrite>& TracePorts();   // starts tracing (clears old entries)
  std::vector<pc::InterruptCall>& TraceInterrupts();
  std::string text;  // what the programs wrote

 private:
  std::unique_ptr<pc::Machine> machine_;
  std::vector<pc::PortWrite> ports_;
  std::vector<pc::InterruptCall> interrupts_;
};

// A machine with no mouse driver installed.
inline pc::MachineConfig WithoutMouse() {
  pc::MachineConfig c;
  c.mouse = false;
  return c;
}

// Sets a video mode through the BIOS (int 10h, AH = 0), as a program does.
void SetMode(uint8_t mode);

// Runs `f`, which must end the program (pc::ProgramExit); returns its exit code.
int ExitCodeOf(const std::function<void()>& f);

struct RunResult {
  int exit_code = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs build/bin/<program> (or the path `program`, given one) with arguments (each passed as is,
// no shell) in `dir`.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& dir = ".");

// The names of the programs the build makes, in alphabetical order.
std::vector<std::string> Programs();

// A fresh, empty temporary directory for one test.
std::string TempDir(const std::string& name);
void WriteFile(const std::string& path, const std::string& text);
std::string ReadFile(const std::string& path);
int CountFiles(const std::string& dir);  // the regular files directly in dir
pc::Frame ReadPng(const std::string& path);  // fails the test on error

// Whether the 8x8 cells of `text` from (x, y) on show the ROM font's glyphs in `colour` on
// colour 0; empty when they do, else where they differ first.
std::string TextMismatch(const pc::Frame& frame, int x, int y, std::string_view text, uint8_t colour);

// Compares a frame with tests/golden/NAME.png by pixels and palette, not file bytes. On a
// mismatch, or with no golden yet, the test fails and the frame is left as NAME-actual.png in
// the build's tests/golden-actual/ for a person to look at (and to copy over, when it is right).
void ExpectGoldenFrame(const pc::Frame& frame, const std::string& name);

}  // namespace testing_support
