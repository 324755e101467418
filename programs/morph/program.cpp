// What morph tells a person about itself and how it starts: its main and the launcher run it.
#include "platform/run.h"
#include "modules/keys/keys.h"
#include "modules/vga/vga.h"
#include "programs/morph/morph.h"

namespace morph {

extern const pc::ProgramInfo kProgram;
const pc::ProgramInfo kProgram{
    "morph", "a flat-shaded cube that turns and morphs step by step into a sphere",
    "arrows and '+'/'-' turn it, 'f' switches wireframe and filled, 't' morphs one step, "
      "Enter or Esc ends",
    "Enter or Esc ends",
    nullptr,
    [] {
      keys::StartUp();
      vga::StartUp();
      morph::Main();
    }};

}  // namespace morph
