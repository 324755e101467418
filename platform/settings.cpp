#include "platform/settings.h"

#include <filesystem>

namespace pc {

Settings& CurrentSettings() {
  static Settings settings;
  return settings;
}

std::string DefaultBgiDirectory() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // Without /proc the directory is looked for under the working directory.
  const std::filesystem::path bin = ec ? std::filesystem::path("bin") : exe.parent_path();
  return (bin.parent_path() / "share" / "vgademos" / "bgi").lexically_normal().string();
}

}  // namespace pc
