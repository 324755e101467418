// What a run's command line tells the program side beyond the machine itself.
#pragma once

#include <filesystem>
#include <string>

namespace pc {

struct Settings {
  std::string program = "vgademos";  // the program's name, for lines on standard error
  std::string bgi_dir;               // the graphics library's driver directory
};

// Filled in by pc::Run before the program body starts.
Settings& CurrentSettings();

// The driver directory of a build or an installation: share/vgademos/bgi beside the directory
// the executable lives in, or beside the one above it (build/bin/x and PREFIX/bin/x use
// ../share/vgademos/bgi, PREFIX/libexec/vgademos/x uses ../../share/vgademos/bgi), so the
// programs find it from any working directory.
std::string DefaultBgiDirectory();

// The directory of the running executable (/proc/self/exe); without /proc, `fallback`.
std::filesystem::path ExecutableDirectory(const std::filesystem::path& fallback);

}  // namespace pc
