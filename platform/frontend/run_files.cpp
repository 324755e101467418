#include "platform/frontend/run_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/bgi/graph.h"
#include "platform/frontend/temp_file.h"
#include "platform/frontend/window_module.h"
#include "platform/settings.h"

namespace pc::frontend {
namespace {

// A file as the system knows it: an existing one by device and inode (a hard link or a symlink
// is the same file), one still to be made by its canonical path.
struct FileKey {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::filesystem::path path;
  bool operator==(const FileKey&) const = default;
};

FileKey KeyOf(const std::string& spelling) {
  FileKey key;
  struct stat st {};
  if (stat(spelling.c_str(), &st) == 0) {
    key.exists = true;
    key.device = st.st_dev;
    key.inode = st.st_ino;
    return key;
  }
  std::error_code ec;
  key.path = std::filesystem::absolute(spelling, ec);
  if (!ec) key.path = std::filesystem::weakly_canonical(key.path, ec);
  if (ec) key.path = std::filesystem::path(spelling).lexically_normal();
  if (!key.path.has_filename()) key.path = key.path.parent_path();  // "out/" is "out"
  return key;
}

struct File {
  std::string option;
  std::string path;
  bool input;
};

bool Refuse(const File& a, const File& b, std::string* error) {
  const File& first = b.input ? b : a;
  const File& second = b.input ? a : b;
  const std::string what = first.input ? "an input and an output" : "two outputs";
  *error = "'" + b.path + "' is named for " + what + " (" + first.option +
           (first.option == second.option ? " twice" : " and " + second.option) + ")";
  return false;
}

// The first frame's name in DIR, or "" when it holds none (or is not there yet).
std::string AFrameIn(const std::string& dir) {
  std::error_code ec;
  std::string first;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (IsFrameName(name) && (first.empty() || name < first)) first = name;
  }
  return first;
}

}  // namespace

bool IsFrameName(const std::string& name) {
  const size_t digits = name.size() - std::min(name.size(), size_t{4});
  if (digits < 6 || digits > 9 || name.compare(digits, 4, ".png") != 0) return false;
  int n = 0;
  for (size_t i = 0; i < digits; ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
    n = n * 10 + (name[i] - '0');
  }
  char expected[16];
  std::snprintf(expected, sizeof expected, "%06d.png", n);
  return n > 0 && name == expected;
}

std::vector<RunInput> ReadFiles(const Options& o, const std::string& bgi_dir) {
  std::vector<RunInput> inputs;
  inputs.push_back({"the driver file", (std::filesystem::path(bgi_dir) / bgi::kVgaDriverFile).string()});
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) inputs.push_back({"the program", exe.string()});
  if (!o.headless) {
    const std::filesystem::path dir = ExecutableDirectory(".");
    inputs.push_back({"the window module", (dir / kWindowModuleFile).string()});
    inputs.push_back({"the window module", (dir.parent_path() / "libexec" / "vgademos" / kWindowModuleFile).string()});
  }
  return inputs;
}

bool CheckRunFiles(const Options& o, const std::vector<RunInput>& inputs, std::string* error) {
  std::vector<File> files;
  if (!o.script_path.empty()) files.push_back({"--script", o.script_path, true});
  for (const RunInput& input : inputs) files.push_back({input.what, input.path, true});
  const size_t first_output = files.size();
  if (!o.capture_dir.empty()) files.push_back({"--capture", o.capture_dir, false});
  if (!o.record_path.empty()) files.push_back({"--record", o.record_path, false});
  if (!o.audio_path.empty()) files.push_back({"--audio", o.audio_path, false});
  for (const Shot& shot : o.shots) files.push_back({"--shot", shot.path, false});
  for (const Shot& inspect : o.inspects) files.push_back({"--inspect", inspect.path, false});
  for (const Shot& trace : o.traces) files.push_back({"--trace", trace.path, false});
  for (const Breakpoint& b : o.breaks) files.push_back({"--inspect", b.path, false});
  std::vector<FileKey> keys;
  const FileKey capture = o.capture_dir.empty() ? FileKey{} : KeyOf(o.capture_dir);
  for (size_t i = 0; i < files.size(); ++i) {
    // A device or FIFO takes any number of streams (two outputs into /dev/null are fine).
    if (IsStreamPath(files[i].path)) {
      keys.emplace_back();
      continue;
    }
    keys.push_back(KeyOf(files[i].path));
    // Inputs may well be one file; what matters is that no output is one of them.
    for (size_t j = 0; j < i && i >= first_output; ++j)
      if (keys[j] != FileKey{} && keys[j] == keys[i]) return Refuse(files[j], files[i], error);
    // A file in the capture directory under a frame's name would be overwritten by that frame.
    const std::filesystem::path p(files[i].path);
    if (!o.capture_dir.empty() && files[i].option != "--capture" && p.has_filename() &&
        IsFrameName(p.filename().string()) &&
        KeyOf(p.has_parent_path() ? p.parent_path().string() : ".") == capture) {
      const auto frames = std::find_if(files.begin(), files.end(), [](const File& f) { return f.option == "--capture"; });
      return Refuse(*frames, files[i], error);
    }
  }
  if (!o.capture_dir.empty()) {
    if (const std::string frame = AFrameIn(o.capture_dir); !frame.empty()) {
      *error = "--capture folder '" + o.capture_dir + "' already holds frames (" + frame +
               "): a new capture would leave old frames after its own; give an empty or new folder";
      return false;
    }
  }
  return true;
}

}  // namespace pc::frontend
