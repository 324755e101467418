#include "modules/keys/keys.h"
#include "modules/vga/vga.h"
#include "modules/xms/xms.h"
#include "platform/run.h"
#include "programs/bounce/bounce.h"

int main(int argc, char** argv) {
  return pc::Run(argc, argv, "bounce", [] {
    vga::StartUp(vga::kBankedCopy);
    keys::StartUp();
    xms::StartUp();
    bounce::Main();
  });
}
