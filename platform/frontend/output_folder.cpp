/*
 * Finds the folder for saved pictures and shortens paths for display. The environment is consulted
 * first, then the user-dirs file, and the candidate must exist as a directory and differ from the
 * home folder. An empty string means no usable folder was found. Nothing is cached, so each call
 * looks again.
 */
#include "platform/frontend/output_folder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace pc::frontend {
namespace {

bool Set(const char* value) { return value != nullptr && *value != '\0'; }

// The user-dirs file's XDG_PICTURES_DIR="$HOME/..." or "/...": the only forms it holds.
std::string FromUserDirs(const std::string& file, const std::string& home) {
  std::ifstream in(file);
  std::string line;
  const std::string key = "XDG_PICTURES_DIR=\"";
  while (std::getline(in, line)) {
    // The length test rejects a line whose opening quote is also its last character; without it
    // the subtraction below would wrap around.
    if (line.compare(0, key.size(), key) != 0 || line.size() < key.size() + 1 || line.back() != '"') continue;
    std::string value = line.substr(key.size(), line.size() - key.size() - 1);
    if (value.compare(0, 5, "$HOME") == 0) {
      if (home.empty()) return "";
      value = home + value.substr(5);
    }
    return value;
  }
  return "";
}

}  // namespace

std::string PicturesFolder(const char* pictures_dir, const char* config_home, const char* home) {
  const std::string home_dir = Set(home) ? home : "";
  std::string folder;
  if (Set(pictures_dir)) {
    folder = pictures_dir;
  } else {
    const std::string config = Set(config_home) ? config_home : home_dir.empty() ? "" : home_dir + "/.config";
    if (!config.empty()) folder = FromUserDirs(config + "/user-dirs.dirs", home_dir);
  }
  if (folder.empty()) return "";
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) return "";
  // Compares the folders themselves rather than their spelling, so a trailing slash or a symbolic
  // link to home also matches.
  if (!home_dir.empty() && std::filesystem::equivalent(folder, home_dir, ec)) return "";
  return folder;
}

std::string PicturesFolder() {
  return PicturesFolder(std::getenv("XDG_PICTURES_DIR"), std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
}

std::string ShortPath(const std::string& path, const char* home) {
  if (!Set(home)) return path;
  std::string h = home;
  while (h.size() > 1 && h.back() == '/') h.pop_back();
  // The slash test keeps /home/ann from matching /home/anna/x.
  if (path.size() > h.size() && path.compare(0, h.size(), h) == 0 && path[h.size()] == '/')
    return "~" + path.substr(h.size());
  return path;
}

}  // namespace pc::frontend
