// What wirefigure tells a person about itself and how it starts: its main and the launcher run it.
#include "platform/run.h"
#include "modules/wire3d/wire3d.h"
#include "modules/wireframe/wireframe.h"
#include "programs/wirefigure/wirefigure.h"

namespace wirefigure {

extern const pc::ProgramInfo kProgram;
const pc::ProgramInfo kProgram{
    "wirefigure", "a sixteen-vertex wireframe figure turning on two flipped 640 x 350 pages",
    "any key ends", "any key ends",
    nullptr,
    [] {
      wire3d::StartUp();
      wireframe::StartUp();
      wirefigure::Main();
    }};

}  // namespace wirefigure
