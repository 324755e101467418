/*
 * Starts starburst by handing its program description to the shared runner.
 */
#include "platform/run.h"

namespace starburst {
extern const pc::ProgramInfo kProgram;  // program.cpp
}

int main(int argc, char** argv) { return pc::Run(argc, argv, starburst::kProgram); }
