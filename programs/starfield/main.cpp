#include "modules/keys/keys.h"
#include "modules/vga/vga.h"
#include "modules/xms/xms.h"
#include "platform/run.h"
#include "programs/starfield/starfield.h"

int main(int argc, char** argv) {
  return pc::Run(argc, argv, "starfield", [] {
    keys::StartUp();
    vga::StartUp();
    xms::StartUp();
    starfield::Main();
  });
}
