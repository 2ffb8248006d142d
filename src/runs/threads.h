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

// Jobs handed out but not yet written, at most, where a finished job's
// output holds about `held_bytes` until it is written: one per thread at
// work and up to tuning::jobs_ahead_per_thread more per thread, so that the
// other threads go on while a long job holds up the writing, as many as
// tuning::held_output_bytes holds, and at least one more.
std::size_t source_window(unsigned threads, std::size_t held_bytes);
