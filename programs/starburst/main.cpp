#include "modules/keys/keys.h"
#include "modules/vga/vga.h"
#include "platform/run.h"
#include "programs/starburst/starburst.h"

int main(int argc, char** argv) {
  static constexpr pc::ProgramInfo kInfo{
      "starburst", "500 particles flying out of the centre, on two flipped pages",
      "any key ends",
      "any key ends"};
  return pc::Run(argc, argv, kInfo, [] {
    keys::StartUp(keys::Variant::kSilent);
    vga::StartUp(vga::kWriteBankClearTo640);
    starburst::Main();
  });
}
