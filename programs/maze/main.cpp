/*
 * Runs maze through pc::Run; the lambda starts keys and video before maze::Main, which draws
 * frames until Esc sets Quit and then restores text mode.
 */
#include "modules/keys/keys.h"
#include "modules/vga/vga.h"
#include "platform/run.h"
#include "programs/maze/maze.h"

int main(int argc, char** argv) {
  static constexpr pc::ProgramInfo kInfo{
      "maze", "a textured ray-cast walk through a grid maze, with an overview map",
      "Up/Down walk, Left/Right turn, Enter switches textured and plain walls, Esc ends; "
        "the mouse turns, its left button walks",
      "Esc ends"};
  return pc::Run(argc, argv, kInfo, [] {
    keys::StartUp();
    vga::StartUp(vga::kBothBanksClearTo640);
    maze::Main();
  });
}
