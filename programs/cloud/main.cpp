#include "modules/keys/keys.h"
#include "modules/vga/vga.h"
#include "platform/run.h"
#include "programs/cloud/cloud.h"

int main(int argc, char** argv) {
  return pc::Run(argc, argv, "cloud", [] {
    keys::StartUp();
    vga::StartUp();
    cloud::Main();
  });
}
