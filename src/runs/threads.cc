#include "runs/threads.h"

#include <string>
#include <thread>

#include "util/error.h"

unsigned thread_count(int requested) {
  if (requested < 0 || requested > max_threads)
    throw command_line_error("Argument '" + std::to_string(requested) +
                             "' for option '--threads' is outside 0 to " +
                             std::to_string(max_threads));
  if (requested > 0) return static_cast<unsigned>(requested);
  const unsigned cores = std::thread::hardware_concurrency();
  if (cores < 1) return 1;
  return cores > static_cast<unsigned>(max_threads) ? static_cast<unsigned>(max_threads) : cores;
}

std::size_t source_window(unsigned threads) { return static_cast<std::size_t>(threads) + 1; }
