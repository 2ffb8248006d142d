#include "outputs/progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace {

// 42s, 3m07s or 2h05m: short enough to leave the line narrow.
std::string duration(double seconds) {
  if (!(seconds >= 0.0) || seconds > 1e9) return "?";
  const long long s = std::llround(seconds);
  char text[32];
  if (seconds < 10.0)
    std::snprintf(text, sizeof text, "%.1fs", seconds);
  else if (s < 60)
    std::snprintf(text, sizeof text, "%llds", s);
  else if (s < 3600)
    std::snprintf(text, sizeof text, "%lldm%02llds", s / 60, s % 60);
  else
    std::snprintf(text, sizeof text, "%lldh%02lldm", s / 3600, s / 60 % 60);
  return text;
}

}  // namespace

void RecentRate::record(double seconds, std::size_t done) {
  if (done == samples_.back().second) return;
  samples_.emplace_back(seconds, done);
  // Keep the newest sample older than the window, so that the rate always
  // spans the whole window once the run is that old.
  while (samples_.size() > 2 && samples_[1].first <= seconds - window) samples_.pop_front();
}

std::optional<double> RecentRate::remaining(double now, std::size_t done, std::size_t total) const {
  const auto& [since, done_then] = samples_.front();
  if (done == 0 || done <= done_then || done >= total) return std::nullopt;
  // Measured up to now, not to the last source done: a stall lengthens it.
  return (now - since) / static_cast<double>(done - done_then) * static_cast<double>(total - done);
}

std::size_t terminal_columns(std::FILE* out) {
  winsize size{};
  if (ioctl(fileno(out), TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

Progress::Progress(std::size_t total, std::FILE* out)
    : total_(total), out_(out), start_(Clock::now()), last_draw_(start_) {
  draw(0);
}

Progress::~Progress() { clear(); }

std::string Progress::text(std::size_t done, std::size_t total, double elapsed) {
  std::optional<double> remaining;
  if (done > 0 && done < total)
    remaining = elapsed / static_cast<double>(done) * static_cast<double>(total - done);
  return text(done, total, elapsed, remaining);
}

std::string Progress::text(std::size_t done, std::size_t total, double elapsed,
                           std::optional<double> remaining) {
  std::string line = "lindrak: " + std::to_string(done) + "/" + std::to_string(total) +
                     " sources, " + duration(elapsed) + " elapsed";
  if (remaining && done < total) line += ", about " + duration(*remaining) + " left";
  return line;
}

std::string Progress::fitted(std::string line, std::size_t columns) {
  if (columns > 0 && line.size() >= columns) line.resize(columns - 1);
  return line;
}

void Progress::update(std::size_t done) {
  const Clock::time_point now = Clock::now();
  rate_.record(std::chrono::duration<double>(now - start_).count(), done);
  if (now - last_draw_ < interval) return;
  draw(done);
}

void Progress::finish() {
  draw(total_);
  clear();
}

void Progress::draw(std::size_t done) {
  last_draw_ = Clock::now();
  const double elapsed = std::chrono::duration<double>(last_draw_ - start_).count();
  // Asked at every draw: the window may have been resized.
  const std::size_t columns = terminal_columns(out_);
  std::string line =
      fitted(text(done, total_, elapsed, rate_.remaining(elapsed, done, total_)), columns);
  // Spaces cover the rest of a longer previous line, within the width.
  const std::size_t length = line.size();
  const std::size_t cover = columns > 0 ? std::min(width_, columns - 1) : width_;
  if (length < cover) line.append(cover - length, ' ');
  std::fprintf(out_, "\r%s", line.c_str());
  std::fflush(out_);
  width_ = length;
}

void Progress::clear() {
  if (width_ == 0) return;
  const std::size_t columns = terminal_columns(out_);
  const std::size_t cover = columns > 0 ? std::min(width_, columns - 1) : width_;
  std::fprintf(out_, "\r%s\r", std::string(cover, ' ').c_str());
  std::fflush(out_);
  width_ = 0;
}
