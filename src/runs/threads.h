// How many sources run at once (-j, --threads), and how far finished
// sources may run ahead of the one written next.
#pragma once

#include <cstddef>

// The largest value -j takes.
constexpr int max_threads = 1024;

// The number of threads for the value of -j: 1 to max_threads as given, 0
// for one per CPU this process may run on (its affinity mask), at most
// max_threads. Other values are a command-line error.
unsigned thread_count(int requested);
// The CPUs in this process's affinity mask (the machine's count where the
// mask cannot be read).
unsigned usable_cpus();

// Sources handed out but not yet written, at most: one per thread at work
// and one more, so a thread that finishes while the source before it is
// still running can go on to the next one. With the source being written,
// no more than `threads` finished sources wait.
std::size_t source_window(unsigned threads);
