// pc::Run: the whole life of one program on the emulated PC: options, the machine and its
// front end, the program body, and a clean shutdown however the program ends.
#pragma once

namespace pc {

// `body` runs the module start-ups and the program. Returns the process exit code.
int Run(int argc, char** argv, const char* program, void (*body)());

}  // namespace pc
