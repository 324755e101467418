// What wirecube tells a person about itself and how it starts: its main and the launcher run it.
#include "platform/run.h"
#include "modules/wire3d/wire3d.h"
#include "modules/wireframe/wireframe.h"
#include "programs/wirecube/wirecube.h"

namespace wirecube {

extern const pc::ProgramInfo kProgram;
const pc::ProgramInfo kProgram{
    "wirecube", "a wireframe cube with its space diagonals turning about three axes, with curves of the phases",
    "any key ends", "any key ends",
    nullptr,
    [] {
      wire3d::StartUp();
      wireframe::StartUp();
      wirecube::Main();
    }};

}  // namespace wirecube
