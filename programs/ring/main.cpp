/*
 * Starts the ring flight as a program of its own, readying the keyboard and both video modules
 * before the flight's main loop begins.
 */
#include "modules/flight/flight.h"
#include "modules/keys/keys.h"
#include "modules/vga/vga.h"
#include "modules/vga/vgax.h"
#include "platform/run.h"
#include "programs/ring/ring.h"

int main(int argc, char** argv) {
  static constexpr pc::ProgramInfo kInfo{
      "ring", "a mouse-steered flight around a wireframe ring",
      flight::kKeys, "any key ends"};
  return pc::Run(argc, argv, kInfo, [] {
    keys::StartUp();
    vga::StartUp();
    vgax::StartUp();
    ring::Main();
  });
}
