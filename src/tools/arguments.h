// Checks of the command line that come before, or outside, the option parser.
#pragma once

#include <cstddef>
#include <string>

// The longest argument handed to the option parser: its regular
// expressions recurse once per character and overflow a stack of 8 MiB at
// about 20,000 (7,000 under the address sanitizer). Any path the system
// accepts fits, given as an argument of its own.
constexpr std::size_t longest_argument = 4096;

// `text` for a one-line message: control characters as "\n", "\t" or "?".
std::string printable(const std::string& text);

// Throws a command-line error naming the first argument longer than
// longest_argument by its first characters.
void check_argument_lengths(int argc, char** argv);

// Throws a command-line error when the edge file's path would break the
// report line, whose first field it is: a comma shifts the fields, a
// newline splits the line.
void check_report_path(const std::string& edge);
