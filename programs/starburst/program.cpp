// What starburst tells a person about itself and how it starts: its main and the launcher run it.
#include "platform/run.h"
#include "modules/keys/keys.h"
#include "modules/vga/vga.h"
#include "programs/starburst/starburst.h"

namespace starburst {

extern const pc::ProgramInfo kProgram;
const pc::ProgramInfo kProgram{
    "starburst", "500 particles flying out of the centre, on two flipped pages",
    "any key ends",
    "any key ends",
    nullptr,
    [] {
      keys::StartUp(keys::Variant::kSilent);
      vga::StartUp(vga::kWriteBankClearTo640);
      starburst::Main();
    }};

}  // namespace starburst
