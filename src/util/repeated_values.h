// A list of numbers held as runs of equal ones, in the order they were
// added. A run's walk times are equal shares of a group's or a whole
// pass's time: millions of walks make a few runs each, where one number per
// walk took memory (and fresh pages) in proportion to the walks.
#pragma once

#include <cstddef>
#include <vector>

class RepeatedValues {
 public:
  struct Run {
    double value;
    std::size_t count;
  };

  // Adds `count` copies of `value` at the end.
  void add(double value, std::size_t count = 1) {
    if (count == 0) return;
    if (!runs_.empty() && runs_.back().value == value)
      runs_.back().count += count;
    else
      runs_.push_back(Run{value, count});
    size_ += count;
  }
  void add(const RepeatedValues& more) {
    for (const Run& r : more.runs_) add(r.value, r.count);
  }
  // Empties it; its room stays for the next values.
  void clear() {
    runs_.clear();
    size_ = 0;
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const std::vector<Run>& runs() const { return runs_; }
  // The sum, added one value after the other in order (as a loop over
  // the values one by one gives it).
  double sum() const {
    double total = 0.0;
    for (const Run& r : runs_)
      for (std::size_t i = 0; i < r.count; ++i) total += r.value;
    return total;
  }

 private:
  std::vector<Run> runs_;
  std::size_t size_ = 0;
};
