// What a run's command line tells the program side beyond the machine itself.
#pragma once

#include <filesystem>
#include <string>

namespace pc {

struct Settings {
  std::string program = "vgademos";  // the program's name, for lines on standard error
  std::string bgi_dir;               // the graphics library's driver directory
  bool plain = false;                // --plain: no faster equivalent stands in for a plain procedure
};

// Filled in by pc::Run before the program body starts.
Settings& CurrentSettings();

// A program's table of faster equivalents as the run wants it: `installed` (each entry a faster
// procedure that gives the same results as the plain one it stands in for), or all empty under
// --plain, so that exactly the plain procedures run.
template <class Table>
Table FastPathsUnlessPlain(const Table& installed) {
  return CurrentSettings().plain ? Table{} : installed;
}

// The driver directory of a build or an installation: share/vgademos/bgi beside the directory
// the executable lives in, or beside the one above it (build/bin/x and PREFIX/bin/x use
// ../share/vgademos/bgi, PREFIX/libexec/vgademos/x uses ../../share/vgademos/bgi), so the
// programs find it from any working directory.
std::string DefaultBgiDirectory();

// The directory of the running executable (/proc/self/exe); without /proc, `fallback`.
std::filesystem::path ExecutableDirectory(const std::filesystem::path& fallback);

}  // namespace pc
