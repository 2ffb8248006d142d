#include "outputs/progress.h"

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

Progress::Progress(std::size_t total, std::FILE* out)
    : total_(total), out_(out), start_(Clock::now()), last_draw_(start_) {
  draw(0);
}

Progress::~Progress() { clear(); }

std::string Progress::text(std::size_t done, std::size_t total, double elapsed) {
  std::string line = "lindrak: " + std::to_string(done) + "/" + std::to_string(total) +
                     " sources, " + duration(elapsed) + " elapsed";
  if (done > 0 && done < total)
    line += ", about " + duration(elapsed / static_cast<double>(done) *
                                  static_cast<double>(total - done)) + " left";
  return line;
}

void Progress::update(std::size_t done) {
  const Clock::time_point now = Clock::now();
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
  std::string line = text(done, total_, elapsed);
  // Spaces cover the rest of a longer previous line.
  const std::size_t length = line.size();
  if (length < width_) line.append(width_ - length, ' ');
  std::fprintf(out_, "\r%s", line.c_str());
  std::fflush(out_);
  width_ = length;
}

void Progress::clear() {
  if (width_ == 0) return;
  std::fprintf(out_, "\r%s\r", std::string(width_, ' ').c_str());
  std::fflush(out_);
  width_ = 0;
}
