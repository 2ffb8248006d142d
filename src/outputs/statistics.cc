#include "outputs/statistics.h"

#include <algorithm>
#include <ostream>

namespace {
// The statistics of the n values `at` gives by rank (at(0) the smallest),
// whose sum in that order is `sum`.
template <class At>
Summary summarize_sorted(std::size_t n, double sum, const At& at) {
  Summary s;
  if (n == 0) return s;
  double median, first, third;
  if (n == 1) {
    median = first = third = at(0);
  } else if (n == 2) {
    median = (at(0) + at(1)) * 0.5;
    first = at(0);
    third = at(1);
  } else if (n == 3) {
    median = at(1);
    first = at(0);
    third = at(2);
  } else {
    median = n % 2 == 1 ? at(n / 2) : (at(n / 2) + at(n / 2 - 1)) * 0.5;
    // Counts beyond 32 bits occur: a run's walk times are held as runs of
    // equal values, so billions of walks fit in a few numbers.
    const std::size_t k1 = (n + 1) / 4;
    const std::size_t k3 = 3 * (n + 1) / 4;
    const bool exact = (n + 1) % 4 == 0;
    first = exact ? at(k1) : (at(k1) + at(k1 - 1)) * 0.5;
    third = exact ? at(k3) : (at(k3) + at(k3 - 1)) * 0.5;
  }
  s.min = at(0);
  s.max = at(n - 1);
  s.median = median;
  s.first = first;
  s.third = third;
  s.mean = sum / static_cast<double>(n);
  return s;
}
}  // namespace

Summary summarize(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  double sum = 0.0;
  for (double x : values) sum += x;
  return summarize_sorted(values.size(), sum, [&](std::size_t k) { return values[k]; });
}

Summary summarize(const RepeatedValues& values) {
  std::vector<RepeatedValues::Run> runs = values.runs();
  std::sort(runs.begin(), runs.end(),
            [](const RepeatedValues::Run& a, const RepeatedValues::Run& b) { return a.value < b.value; });
  // Sorted, the runs are the sorted values; equal values add alike in any
  // order, so the sum is the one over the values sorted one by one.
  RepeatedValues sorted;
  for (const RepeatedValues::Run& r : runs) sorted.add(r.value, r.count);
  // Where each run ends among the sorted values.
  std::vector<std::size_t> ends;
  std::size_t end = 0;
  for (const RepeatedValues::Run& r : sorted.runs()) ends.push_back(end += r.count);
  const auto at = [&](std::size_t k) {
    const std::size_t run =
        static_cast<std::size_t>(std::upper_bound(ends.begin(), ends.end(), k) - ends.begin());
    return sorted.runs()[run].value;
  };
  return summarize_sorted(sorted.size(), sorted.sum(), at);
}

void print_summary(std::ostream& out, const Summary& s) {
  for (const std::optional<double>* f : {&s.min, &s.max, &s.median, &s.first, &s.third, &s.mean}) {
    if (*f) out << **f;
    out << ',' << std::flush;
  }
}
