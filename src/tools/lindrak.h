// The lindrak command: parses the command line and runs one experiment.
#pragma once

#include <string>

// Returns the process exit status; errors are printed on standard error.
int lindrak_main(int argc, char** argv);

void print_help();
// Returns the path of the list it wrote.
std::string create_list(char* filePath, int amount);
