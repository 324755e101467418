// The files a run reads and writes, checked before anything is opened: no output may replace an
// input (the script, the graphics driver, the program and its window module) nor another
// output, and --capture starts in a folder without frames. Compared as the files they are or
// become (device and inode; the canonical path of one still to be made), not as spelt.
#pragma once

#include <string>
#include <vector>

#include "platform/frontend/options.h"

namespace pc::frontend {

struct RunInput {
  std::string what;  // "--script", "the driver file", ...
  std::string path;
};

// The inputs besides the script that a run with `options` may read: the driver file in
// `bgi_dir`, the program itself and, with a window, the window module's places.
std::vector<RunInput> ReadFiles(const Options& options, const std::string& bgi_dir);

// False with one line in *error when an output names an input, another output or a frame of
// --capture, or when the --capture folder already holds frames (a shorter run would leave the
// old ones after its own).
bool CheckRunFiles(const Options& options, const std::vector<RunInput>& inputs, std::string* error);

// The names --capture gives its frames: 000001.png, ..., 1000000.png.
bool IsFrameName(const std::string& name);

}  // namespace pc::frontend
