// What starfield tells a person about itself and how it starts: its main and the launcher run it.
#include "platform/run.h"
#include "platform/settings.h"
#include "modules/keys/keys.h"
#include "modules/vga/vga.h"
#include "modules/xms/xms.h"
#include "programs/starfield/starfield.h"

namespace starfield {

extern const pc::ProgramInfo kProgram;
const pc::ProgramInfo kProgram{
    "starfield", "a motion-blurred flight through 3500 stars, recorded into extended memory, then replayed",
    "while recording '+' and '-' add and take away exposures per frame and any other key ends the "
      "recording; in the replay any key ends after the pass",
    "a key other than + or - ends the recording, then any key the replay",
    nullptr,
    [] {
      keys::StartUp();
      vga::StartUp();
      xms::StartUp();
      starfield::ResetState();  // the flight's variables at their starting values
      starfield::Fast = pc::FastPathsUnlessPlain(starfield::FastEquivalents());
      starfield::Main();
    }};

}  // namespace starfield
