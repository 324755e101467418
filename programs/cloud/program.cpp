// What cloud tells a person about itself and how it starts: its main and the launcher run it.
#include "platform/run.h"
#include "platform/settings.h"
#include "modules/keys/keys.h"
#include "modules/vga/vga.h"
#include "programs/cloud/cloud.h"
#include "modules/flight/flight.h"

namespace cloud {

extern const pc::ProgramInfo kProgram;
const pc::ProgramInfo kProgram{
    "cloud", "a mouse-steered flight through a cloud of glowing points",
    flight::kKeys, "any key ends",
    nullptr,
    [] {
      keys::StartUp();
      vga::StartUp();
      flight::StartUp();
      cloud::Fast = pc::FastPathsUnlessPlain(cloud::FastEquivalents());
      cloud::Main();
    }};

}  // namespace cloud
