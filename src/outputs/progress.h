// A one-line progress display on standard error: sources done of the total,
// elapsed time and an estimate of the rest, redrawn in place.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <deque>
#include <optional>
#include <string>
#include <utility>

// The time left from the recent rate: sources done within about the last
// `window` seconds, not the mean since the start, so that a run whose pace
// changes (sources that get harder, a machine that gets busy) is estimated by
// how it goes now.
class RecentRate {
 public:
  // A choice rather than a measurement: long enough to average over several
  // sources of a slow run (and the bursts in which -j N finishes them),
  // short enough to follow a change of pace within a minute.
  static constexpr double window = 20.0;  // seconds

  // `done` sources at `seconds` since the start; calls come in time order.
  void record(double seconds, std::size_t done);
  // Seconds left for the rest of `total` at the rate since the oldest
  // sample kept; none before the first source is done.
  std::optional<double> remaining(double now, std::size_t done, std::size_t total) const;

 private:
  std::deque<std::pair<double, std::size_t>> samples_{{0.0, 0}};
};

class Progress {
 public:
  using Clock = std::chrono::steady_clock;

  // `total` counts what update() counts: a run's sources, or with a sweep
  // the runs times the sources.
  Progress(std::size_t total, std::FILE* out = stderr);
  // Clears the line if it still shows, also when a run ends in an error.
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // Redraws at most every `interval`, so that fast sources cost no output.
  void update(std::size_t done);
  // Draws the final count once, then clears the line.
  void finish();

  // The text of the line for `done` sources after `elapsed` seconds, the
  // rest estimated at the mean rate since the start.
  static std::string text(std::size_t done, std::size_t total, double elapsed);
  // The same with the estimate given (none: no estimate shown).
  static std::string text(std::size_t done, std::size_t total, double elapsed,
                          std::optional<double> remaining);
  // `line` cut to fit a terminal of `columns` columns without touching its
  // last one (where a terminal would wrap); 0 columns: not a terminal, uncut.
  static std::string fitted(std::string line, std::size_t columns);

  static constexpr std::chrono::milliseconds interval{250};

 private:
  void draw(std::size_t done);
  void clear();

  std::size_t total_;
  std::FILE* out_;
  Clock::time_point start_;
  Clock::time_point last_draw_;
  RecentRate rate_;
  std::size_t width_ = 0;  // of the line on screen; 0 when none shows
};

// The width of the terminal `out` writes to, 0 when it is none.
std::size_t terminal_columns(std::FILE* out);
