// The frame every executable of the tool runs in, so that all of them treat
// the command line, standard output and errors alike.
#pragma once

// Refuses overlong arguments before any option parser sees them, runs
// `body`, and checks that standard output took every byte written to it.
// What is thrown becomes one "<program>: error: <what>" line on standard
// error and the exit status (1 bad input, 2 bad command line); nothing is
// printed after it. Returns the exit status.
int run_program(const char* program, int argc, char** argv, int (*body)(int, char**));
