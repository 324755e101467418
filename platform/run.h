// pc::Run: the whole life of one program on the emulated PC: options, the machine and its
// front end, the program body, and a clean shutdown however the program ends.
#pragma once

namespace pc {

// What a program tells a person about itself: on --help, and the one key they need in the
// window title.
struct ProgramInfo {
  const char* name;       // as on the command line
  const char* shows;      // one line: what it shows
  const char* keys;       // its keys and mouse
  const char* title_key;  // "any key ends", "Esc ends", ...
};

// `body` runs the module start-ups and the program. Returns the process exit code.
int Run(int argc, char** argv, const ProgramInfo& program, void (*body)());

}  // namespace pc
