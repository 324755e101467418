// The programs' side of the window module (window_module.h): found beside the executable, or in
// PREFIX/libexec/vgademos for PREFIX/bin/vgademos, loaded once and kept for the process's life.
#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "platform/frontend/window.h"
#include "platform/frontend/window_module.h"
#include "platform/settings.h"

namespace pc::frontend {
namespace {

using BuildFunction = const char* (*)();
using OpenFunction = Window* (*)(const WindowOptions*, std::string*);

std::filesystem::path FindModule() {
  // The error_code overload makes an unreadable candidate count as absent instead of throwing.
  std::error_code ec;
  const std::filesystem::path dir = ExecutableDirectory(".");
  const std::filesystem::path candidates[] = {dir / kWindowModuleFile,
                                              dir.parent_path() / "libexec" / "vgademos" / kWindowModuleFile};
  for (const auto& c : candidates)
    if (std::filesystem::is_regular_file(c, ec)) return c.lexically_normal();
  // With no module found, the path beside the program is returned anyway, so that dlopen fails on
  // it and supplies the reason.
  return candidates[0].lexically_normal();
}

}  // namespace

std::unique_ptr<Window> OpenWindow(const WindowOptions& options, std::string* error) {
  // Set only after every check has passed, so a failed attempt is tried afresh on the next call.
  static OpenFunction open = nullptr;
  if (open == nullptr) {
    const std::filesystem::path path = FindModule();
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      // dlerror clears its message once read, so it is called once and kept.
      const char* why = dlerror();
      *error = "cannot open a window: " + std::string(why != nullptr ? why : path.string());
      return nullptr;
    }
    auto build = reinterpret_cast<BuildFunction>(dlsym(module, "vgademos_window_build"));
    auto entry = reinterpret_cast<OpenFunction>(dlsym(module, "vgademos_open_window"));
    // The build is compared before entry is called, since the options and the Window's virtual
    // calls cross the boundary and need identical layouts.
    if (build == nullptr || entry == nullptr || std::strcmp(build(), VGADEMOS_BUILD_ID) != 0) {
      *error = "cannot open a window: " + path.string() + " is not this build's window module";
      dlclose(module);
      return nullptr;
    }
    open = entry;
  }
  // The module released ownership of the raw pointer, so it is taken up here; a null result stays
  // null.
  return std::unique_ptr<Window>(open(&options, error));
}

}  // namespace pc::frontend
