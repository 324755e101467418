/*
 * Passes the platform's runner a program description and a callback that starts the three modules
 * before entering the bounce program.
 */
#include "modules/keys/keys.h"
#include "modules/vga/vga.h"
#include "modules/xms/xms.h"
#include "platform/run.h"
#include "programs/bounce/bounce.h"

int main(int argc, char** argv) {
  static constexpr pc::ProgramInfo kInfo{
      "bounce",
      "a ray-traced ball bouncing on a checkered floor, rendered into extended memory and replayed "
        "while its colours fade between blue and green",
      "any key during the rendering ends it, Esc ends the replay", "Esc ends"};
  return pc::Run(argc, argv, kInfo, [] {
    vga::StartUp(vga::kBothBanksClearTo640);
    keys::StartUp();
    xms::StartUp();
    // Returns after Esc or a failed copy in the replay; a key during rendering leaves through
    // pc::Exit instead.
    bounce::Main();
  });
}
