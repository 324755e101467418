/*
 * Passes kProgram to pc::Run and returns its result as exit code.
 */
#include "platform/run.h"

namespace wirefigure {
extern const pc::ProgramInfo kProgram;  // program.cpp
}

int main(int argc, char** argv) { return pc::Run(argc, argv, wirefigure::kProgram); }
