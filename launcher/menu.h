// The launcher's menu: a program of ours on the emulated PC, in text mode 3, written straight into
// text memory and read from the BIOS keyboard.
#pragma once

#include <span>

#include "platform/run.h"

namespace launcher {

// What the menu tells about itself (its --help, the window title); its body is Menu's call.
extern const pc::ProgramInfo kMenu;

// Shows the programs with `selected` marked until Enter, which returns the entry then marked,
// or Esc, which returns -1. Up/Down, Home/End and a program's first letter move the mark.
int Menu(std::span<const pc::ProgramInfo* const> programs, int selected);

}  // namespace launcher
