// What bounce tells a person about itself and how it starts: its main and the launcher run it.
#include "platform/run.h"
#include "platform/settings.h"
#include "modules/keys/keys.h"
#include "modules/vga/vga.h"
#include "modules/xms/xms.h"
#include "programs/bounce/bounce.h"

namespace bounce {

extern const pc::ProgramInfo kProgram;
const pc::ProgramInfo kProgram{
    "bounce",
    "a ray-traced ball bouncing on a checkered floor, rendered into extended memory and replayed "
      "while its colours fade between blue and green",
    "any key during the rendering ends it, Esc ends the replay", "Esc ends",
    "a beep when the rendering ends, two more when extended memory fails",
    [] {
      vga::StartUp(vga::kBothBanksClearTo640);
      keys::StartUp();
      xms::StartUp();
      bounce::Fast = pc::FastPathsUnlessPlain(bounce::FastEquivalents());
      bounce::Main();
    }};

}  // namespace bounce
