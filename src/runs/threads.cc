#include "runs/threads.h"

#include <sched.h>

#include <algorithm>
#include <string>
#include <thread>

#include "util/error.h"
#include "util/tuning.h"

unsigned usable_cpus() {
  // The CPUs this process may run on (taskset, cgroups' cpusets, a Slurm
  // task's share), not those of the machine, which would oversubscribe.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    const int count = CPU_COUNT(&allowed);
    if (count > 0) return static_cast<unsigned>(count);
  }
  return std::thread::hardware_concurrency();
}

unsigned thread_count(int requested) {
  if (requested < 0 || requested > max_threads)
    throw command_line_error("Argument '" + std::to_string(requested) +
                             "' for option '--threads' is outside 0 to " +
                             std::to_string(max_threads));
  if (requested > 0) return static_cast<unsigned>(requested);
  const unsigned cores = usable_cpus();
  if (cores < 1) return 1;
  return cores > static_cast<unsigned>(max_threads) ? static_cast<unsigned>(max_threads) : cores;
}

std::size_t source_window(unsigned threads, std::size_t held_bytes) {
  const std::size_t most_ahead = tuning::jobs_ahead_per_thread * threads;
  const std::size_t fit = tuning::held_output_bytes / std::max<std::size_t>(held_bytes, 1);
  return threads + std::clamp<std::size_t>(fit, 1, std::max<std::size_t>(most_ahead, 1));
}
