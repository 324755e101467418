// What ring tells a person about itself and how it starts: its main and the launcher run it.
#include "platform/run.h"
#include "platform/settings.h"
#include "modules/keys/keys.h"
#include "modules/vga/vga.h"
#include "modules/vga/vgax.h"
#include "modules/flight/flight.h"
#include "programs/ring/ring.h"

namespace ring {

extern const pc::ProgramInfo kProgram;
const pc::ProgramInfo kProgram{
    "ring", "a mouse-steered flight around a wireframe ring",
    flight::kKeys, "any key ends",
    nullptr,
    [] {
      keys::StartUp();
      vga::StartUp();
      vgax::StartUp();
      flight::StartUp();
      ring::Fast = pc::FastPathsUnlessPlain(ring::FastEquivalents());
      ring::Main();
    }};

}  // namespace ring
