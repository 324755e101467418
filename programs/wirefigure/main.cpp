#include "platform/run.h"
#include "programs/wirefigure/wirefigure.h"

int main(int argc, char** argv) { return pc::Run(argc, argv, "wirefigure", wirefigure::Main); }
