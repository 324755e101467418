#include "modules/keys/keys.h"
#include "modules/vga/vga.h"
#include "platform/run.h"
#include "programs/morph/morph.h"

int main(int argc, char** argv) {
  static constexpr pc::ProgramInfo kInfo{
      "morph", "a flat-shaded cube that turns and morphs step by step into a sphere",
      "arrows and '+'/'-' turn it, 'f' switches wireframe and filled, 't' morphs one step, "
        "Enter or Esc ends",
      "Enter or Esc ends"};
  return pc::Run(argc, argv, kInfo, [] {
    keys::StartUp();
    vga::StartUp();
    morph::Main();
  });
}
