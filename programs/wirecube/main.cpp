#include "platform/run.h"
#include "programs/wirecube/wirecube.h"

int main(int argc, char** argv) {
  static constexpr pc::ProgramInfo kInfo{
      "wirecube", "a wireframe cube with its space diagonals turning about three axes, with curves of the phases",
      "any key ends", "any key ends"};
  return pc::Run(argc, argv, kInfo, wirecube::Main);
}
