#include "util/timer.h"

#include <ctime>

namespace {
// A monotonic clock: a time-of-day clock set back during a run would give
// negative run times.
void read_clock(long long& sec, long long& usec) {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  sec = ts.tv_sec;
  usec = ts.tv_nsec / 1000;
}
}  // namespace

void Timer::start() { read_clock(t1_sec, t1_usec); }

void Timer::stop() { read_clock(t2_sec, t2_usec); }

float Timer::GetRuntime() const {
  return static_cast<float>(static_cast<double>(t2_sec - t1_sec) +
                            static_cast<double>(t2_usec - t1_usec) / 1000000.0);
}
