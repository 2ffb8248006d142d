/*
 * Hands the command line to lindrak_merge_main and returns its exit status.
 */
#include "driver/merge.h"

int main(int argc, char** argv) { return lindrak_merge_main(argc, argv); }
