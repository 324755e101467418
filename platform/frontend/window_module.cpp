// The window module's entry points: all else in it stays hidden, so the key tables and
// fonts linked into it never stand in for the program's.
#include "platform/frontend/window_module.h"

#define VGADEMOS_EXPORT __attribute__((visibility("default")))

// Read by the programs' side from the file, never called.
__attribute__((used, section(".vgademos_build"))) const char kBuildKind[] = VGADEMOS_BUILD_KIND;

extern "C" {
VGADEMOS_EXPORT const char* vgademos_window_build() { return VGADEMOS_BUILD_ID; }

VGADEMOS_EXPORT pc::frontend::HostWindow* vgademos_open_window(const pc::frontend::WindowOptions* options,
                                                           std::string* error) {
  return pc::frontend::OpenSdlWindow(*options, error).release();
}
}
