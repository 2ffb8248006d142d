// Wall-clock stopwatch with microsecond resolution.
#pragma once

struct Timer {
  // Seconds and microseconds of the two readings.
  long long t1_sec = 0, t1_usec = 0;
  long long t2_sec = 0, t2_usec = 0;

  void start();
  void stop();
  // Elapsed seconds between start and stop, in single precision.
  float GetRuntime() const;
};
