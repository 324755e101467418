// What maze tells a person about itself and how it starts: its main and the launcher run it.
#include "platform/run.h"
#include "modules/keys/keys.h"
#include "modules/vga/vga.h"
#include "programs/maze/maze.h"

namespace maze {

extern const pc::ProgramInfo kProgram;
const pc::ProgramInfo kProgram{
    "maze", "a textured ray-cast walk through a grid maze, with an overview map",
    "Up/Down walk, Left/Right turn, Enter switches textured and plain walls, Esc ends; "
      "the mouse turns, its left button walks. The view shows a key's effect at the next input: "
      "maze composes the picture before it waits",
    "Esc ends",
    nullptr,
    [] {
      keys::StartUp();
      vga::StartUp(vga::kBothBanksClearTo640);
      maze::Main();
    }};

}  // namespace maze
