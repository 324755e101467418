// What fireworks tells a person about itself and how it starts: its main and the launcher run it.
#include "platform/run.h"
#include "modules/keys/keys.h"
#include "modules/vga/vga.h"
#include "programs/fireworks/fireworks.h"
#include "programs/fireworks/picture.h"

namespace fireworks {

extern const pc::ProgramInfo kProgram;
const pc::ProgramInfo kProgram{
    "fireworks", "accelerating particles, now and then a flying picture",
    "any key ends",
    "any key ends",
    nullptr,
    [] {
      keys::StartUp(keys::Variant::kSilent);
      vga::StartUp(vga::kWriteBankClearTo640);
      picture::StartUp();
      fireworks::Main();
    }};

}  // namespace fireworks
