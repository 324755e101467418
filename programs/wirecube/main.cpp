/*
 * Passes kProgram to pc::Run and returns its result as exit code.
 */
#include "platform/run.h"

namespace wirecube {
extern const pc::ProgramInfo kProgram;  // program.cpp
}

int main(int argc, char** argv) { return pc::Run(argc, argv, wirecube::kProgram); }
