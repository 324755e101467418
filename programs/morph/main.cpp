#include "modules/keys/keys.h"
#include "modules/vga/vga.h"
#include "platform/run.h"
#include "programs/morph/morph.h"

int main(int argc, char** argv) {
  return pc::Run(argc, argv, "morph", [] {
    keys::StartUp();
    vga::StartUp();
    morph::Main();
  });
}
