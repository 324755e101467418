// pc::Run: the whole life of one program on the emulated PC: options, the machine and its
// front end, the program body, and a clean shutdown however the program ends.
//
// A Visit is what Run is made of, for a caller that runs several programs in one window (the
// launcher): the options, the window and the outputs last for the whole visit, each program gets
// a fresh Machine, and emulated time (the script's, --until's, --shot's) counts from the start of
// the visit.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/machine.h"

namespace pc {

namespace frontend {
struct Options;
class Session;
}  // namespace frontend

// What a program tells a person about itself (on --help, in the launcher's menu, in the window
// title) and how it starts.
struct ProgramInfo {
  const char* name;       // as on the command line
  const char* shows;      // one line: what it shows
  const char* keys;       // its keys and mouse
  const char* title_key;  // "any key ends", "Esc ends", ...
  const char* sound;      // what it plays on the PC speaker; null for a silent program
  void (*body)();         // the module start-ups and the program

  bool makes_sound() const { return sound != nullptr; }
};

// The --help line about a program's sound.
std::string SoundLine(const ProgramInfo& program);

// Writes text a person asked for (--help, --version, a list) to standard output. A write that
// fails, a full device or a closed descriptor, is one line on standard error and returns 1;
// else 0. NAME opens that line.
int PrintToStandardOutput(const char* name, const std::string& text);

// Parses the command line and runs the program. Returns the process exit code.
int Run(int argc, char** argv, const ProgramInfo& program);

// Runs `body` on `machine_config` as a program runs: its settings, a fresh Machine, the program's
// exit caught. Returns its exit code; other exceptions pass through.
int RunOnFreshMachine(const char* program, const MachineConfig& machine_config,
                      const std::string& bgi_dir, const std::function<void()>& body);

class Visit {
 public:
  // `name` opens the lines on standard error and names the window's outputs.
  explicit Visit(std::string name);
  ~Visit();

  // Reads the script, opens the window (titled `title`) and the outputs. On failure writes one
  // line and returns false with *code the exit code.
  bool Open(const frontend::Options& options, const std::string& title, int* code);
  // One program on a fresh machine; the machine of the program before is gone by then. Returns
  // the program's exit code.
  int RunProgram(const ProgramInfo& program, const std::function<void()>& body);
  // The visit must end rather than go on with another program: the window was closed, --until
  // was reached, a signal came, or something failed.
  bool over() const { return over_; }
  // Finishes the outputs. Returns the exit code of the visit, given that of its last program.
  int Finish(int code);

 private:
  int Fail(const std::string& message, int code) const;
  int Ending(int code) const;

  std::string name_;
  std::unique_ptr<frontend::Options> options_;
  std::unique_ptr<frontend::Session> session_;
  std::unique_ptr<Machine> machine_;  // the last program's, kept for Finish
  bool over_ = false;
  bool failed_ = false;
};

}  // namespace pc
