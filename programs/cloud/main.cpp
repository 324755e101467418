#include "modules/keys/keys.h"
#include "modules/vga/vga.h"
#include "platform/run.h"
#include "programs/cloud/cloud.h"

int main(int argc, char** argv) {
  static constexpr pc::ProgramInfo kInfo{
      "cloud", "a mouse-steered flight through a cloud of glowing points",
      "the mouse rolls and pitches the view, the left button speeds up forward, the right one "
        "backward, with none the flight comes to rest; any key ends",
      "any key ends"};
  return pc::Run(argc, argv, kInfo, [] {
    keys::StartUp();
    vga::StartUp();
    cloud::Main();
  });
}
