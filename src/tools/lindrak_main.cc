#include "tools/lindrak.h"

int main(int argc, char** argv) { return lindrak_main(argc, argv); }
