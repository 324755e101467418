#include "modules/keys/keys.h"
#include "modules/vga/vga.h"
#include "platform/run.h"
#include "programs/maze/maze.h"

int main(int argc, char** argv) {
  return pc::Run(argc, argv, "maze", [] {
    keys::StartUp();
    vga::StartUp(vga::kBankedCopy);
    maze::Main();
  });
}
