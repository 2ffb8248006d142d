// Standard output is the product: a write that fails there (full disk,
// closed descriptor, broken pipe with SIGPIPE ignored) must not pass for
// success.
#pragma once

#include <string>

// Flushes std::cout and throws Error (bad_input status, exit 1) with
// "standard output: <reason>" when any write to it so far has failed.
void check_standard_output();

// True when both paths name one existing file (through links too): an
// output must not replace a file the run reads.
bool same_file(const std::string& a, const std::string& b);
