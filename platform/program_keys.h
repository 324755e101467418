// A program whose keys change with its phase (a recording, then its replay) tells the window
// here: the title and the help (F1) show the new keys from then on.
#pragma once

#include <functional>
#include <string>

namespace pc {

// `title_key` for the title ("any key ends", as ProgramInfo's), `keys` for the help.
void ShowProgramKeys(const std::string& title_key, const std::string& keys);

// The front end's side: where the program's keys go while a program runs (empty: nowhere, as
// headless). Returns the one it replaces.
using ProgramKeysListener = std::function<void(const std::string& title_key, const std::string& keys)>;
ProgramKeysListener ListenForProgramKeys(ProgramKeysListener listener);

}  // namespace pc
