#include "modules/flight/flight.h"
#include "modules/keys/keys.h"
#include "modules/vga/vga.h"
#include "platform/run.h"
#include "programs/cloud/cloud.h"

int main(int argc, char** argv) {
  static constexpr pc::ProgramInfo kInfo{
      "cloud", "a mouse-steered flight through a cloud of glowing points",
      flight::kKeys, "any key ends"};
  return pc::Run(argc, argv, kInfo, [] {
    keys::StartUp();
    vga::StartUp();
    cloud::Main();
  });
}
