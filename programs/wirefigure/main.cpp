#include "platform/run.h"
#include "programs/wirefigure/wirefigure.h"

int main(int argc, char** argv) {
  static constexpr pc::ProgramInfo kInfo{
      "wirefigure", "a sixteen-vertex wireframe figure turning on two flipped 640 x 350 pages",
      "any key ends", "any key ends"};
  return pc::Run(argc, argv, kInfo, wirefigure::Main);
}
