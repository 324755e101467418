#include "modules/keys/keys.h"
#include "modules/vga/vga.h"
#include "modules/vga/vgax.h"
#include "platform/run.h"
#include "programs/ring/ring.h"

int main(int argc, char** argv) {
  return pc::Run(argc, argv, "ring", [] {
    keys::StartUp();
    vga::StartUp();
    vgax::StartUp();
    ring::Main();
  });
}
