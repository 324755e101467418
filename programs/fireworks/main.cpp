#include "modules/keys/keys.h"
#include "modules/vga/vga.h"
#include "platform/run.h"
#include "programs/fireworks/fireworks.h"
#include "programs/fireworks/picture.h"

int main(int argc, char** argv) {
  return pc::Run(argc, argv, "fireworks", [] {
    keys::StartUp(keys::Variant::kSilent);
    vga::StartUp(vga::kParticleCopy);
    picture::StartUp();
    fireworks::Main();
  });
}
