// The window as a module of its own, loaded when a program opens one: a headless run never
// loads SDL and the host's display and sound libraries (some fifty of them, most of a short
// run's start). The module (window_module.cpp) lies beside the programs; the programs' side
// (window_loader.cpp) finds it, checks that it comes from the same build, and opens the window
// through it.
#pragma once

#include <memory>
#include <string>

#include "platform/frontend/window.h"

namespace pc::frontend {

// The module's file name: beside the program, or in PREFIX/libexec/vgademos for PREFIX/bin/x.
inline constexpr char kWindowModuleFile[] = "vgademos-window.so";

// The section of the module that holds how it was built (VGADEMOS_BUILD_KIND: the interface,
// the compiler, the build type, the sanitizers), read from the file before it is loaded: a
// module built another way may abort or crash the program as it loads.
inline constexpr char kWindowModuleBuildSection[] = ".vgademos_build";

// SDL's window (sdl_window.cpp), inside the module.
std::unique_ptr<HostWindow> OpenSdlWindow(const WindowOptions& options, std::string* error);

}  // namespace pc::frontend

extern "C" {
// The build the module comes from: its HostWindow must be the programs' HostWindow.
const char* vgademos_window_build();
// OpenSdlWindow; the caller owns the window.
pc::frontend::HostWindow* vgademos_open_window(const pc::frontend::WindowOptions* options, std::string* error);
}
