#include "platform/settings.h"

#include <filesystem>

namespace pc {

Settings& CurrentSettings() {
  static Settings settings;
  return settings;
}

std::filesystem::path ExecutableDirectory(const std::filesystem::path& fallback) {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? fallback : exe.parent_path();
}

std::string DefaultBgiDirectory() {
  std::error_code ec;
  // Without /proc the directory is looked for under the working directory.
  const std::filesystem::path bin = ExecutableDirectory("bin");
  const std::filesystem::path share = std::filesystem::path("share") / "vgademos" / "bgi";
  // PREFIX/bin/x and build/bin/x: one level up; PREFIX/libexec/vgademos/x: two.
  const std::filesystem::path candidates[] = {bin.parent_path() / share, bin.parent_path().parent_path() / share};
  for (const auto& c : candidates)
    if (std::filesystem::is_directory(c, ec)) return c.lexically_normal().string();
  return candidates[0].lexically_normal().string();
}

}  // namespace pc
