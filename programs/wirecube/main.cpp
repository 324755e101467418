#include "platform/run.h"
#include "programs/wirecube/wirecube.h"

int main(int argc, char** argv) { return pc::Run(argc, argv, "wirecube", wirecube::Main); }
