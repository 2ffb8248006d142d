// A one-line progress display on standard error: sources done of the total,
// elapsed time and an estimate of the rest, redrawn in place.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <string>

class Progress {
 public:
  using Clock = std::chrono::steady_clock;

  Progress(std::size_t total, std::FILE* out = stderr);
  // Clears the line if it still shows, also when a run ends in an error.
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // Redraws at most every `interval`, so that fast sources cost no output.
  void update(std::size_t done);
  // Draws the final count once, then clears the line.
  void finish();

  // The text of the line for `done` sources after `elapsed` seconds.
  static std::string text(std::size_t done, std::size_t total, double elapsed);

  static constexpr std::chrono::milliseconds interval{250};

 private:
  void draw(std::size_t done);
  void clear();

  std::size_t total_;
  std::FILE* out_;
  Clock::time_point start_;
  Clock::time_point last_draw_;
  std::size_t width_ = 0;  // of the line on screen; 0 when none shows
};
