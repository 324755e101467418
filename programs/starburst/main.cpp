#include "modules/keys/keys.h"
#include "modules/vga/vga.h"
#include "platform/run.h"
#include "programs/starburst/starburst.h"

int main(int argc, char** argv) {
  return pc::Run(argc, argv, "starburst", [] {
    keys::StartUp(keys::Variant::kSilent);
    vga::StartUp(vga::kParticleCopy);
    starburst::Main();
  });
}
