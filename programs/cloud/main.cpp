/*
 * Passes the command line and kProgram to pc::Run and returns its result.
 */
#include "platform/run.h"

namespace cloud {
extern const pc::ProgramInfo kProgram;  // program.cpp
}

int main(int argc, char** argv) { return pc::Run(argc, argv, cloud::kProgram); }
