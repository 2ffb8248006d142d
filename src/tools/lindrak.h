// The lindrak command: parses the command line and runs one experiment.
#pragma once

#include <string>

// Returns the process exit status; errors are printed on standard error.
int lindrak_main(int argc, char** argv);

void print_help();
struct SourceDraw;
// Writes `amount` sources for the edge file into `output`, or where empty
// into the historic name beside the edge file; returns the path written.
std::string create_list(const std::string& edge_path, int amount, const SourceDraw& draw,
                        const std::string& output = "");
