#include "modules/keys/keys.h"
#include "modules/vga/vga.h"
#include "modules/vga/vgax.h"
#include "platform/run.h"
#include "programs/ring/ring.h"

int main(int argc, char** argv) {
  static constexpr pc::ProgramInfo kInfo{
      "ring", "a mouse-steered flight around a wireframe ring",
      "the mouse rolls and pitches the view, the left button speeds up forward, the right one "
        "backward, with none the flight comes to rest; any key ends",
      "any key ends"};
  return pc::Run(argc, argv, kInfo, [] {
    keys::StartUp();
    vga::StartUp();
    vgax::StartUp();
    ring::Main();
  });
}
