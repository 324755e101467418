/*
 * Describes the program to pc::Run and passes the code to run. Keys, video and extended memory are
 * started before Main, which allocates extended memory, sets the video mode and polls the
 * keyboard.
 */
#include "modules/keys/keys.h"
#include "modules/vga/vga.h"
#include "modules/xms/xms.h"
#include "platform/run.h"
#include "programs/starfield/starfield.h"

int main(int argc, char** argv) {
  static constexpr pc::ProgramInfo kInfo{
      "starfield", "a motion-blurred flight through 3500 stars, recorded into extended memory, then replayed",
      "while recording '+' and '-' add and take away exposures per frame and any other key ends the "
        "recording; in the replay any key ends after the pass",
      "a key other than + or - ends the recording, then any key the replay"};
  return pc::Run(argc, argv, kInfo, [] {
    keys::StartUp();
    vga::StartUp();
    xms::StartUp();
    starfield::Main();
  });
}
