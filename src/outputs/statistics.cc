#include "outputs/statistics.h"

#include <algorithm>
#include <ostream>

Summary summarize(std::vector<double> values) {
  Summary s;
  if (values.empty()) return s;
  std::sort(values.begin(), values.end());
  const int n = static_cast<int>(values.size());
  const std::vector<double>& v = values;
  double sum = 0.0;
  for (double x : v) sum += x;
  double median, first, third;
  if (n == 1) {
    median = first = third = v[0];
  } else if (n == 2) {
    median = (v[0] + v[1]) * 0.5;
    first = v[0];
    third = v[1];
  } else if (n == 3) {
    median = v[1];
    first = v[0];
    third = v[2];
  } else {
    median = n % 2 == 1 ? v[n / 2] : (v[n / 2] + v[n / 2 - 1]) * 0.5;
    const int k1 = (n + 1) / 4;
    const int k3 = 3 * (n + 1) / 4;
    const bool exact = (n + 1) % 4 == 0;
    first = exact ? v[k1] : (v[k1] + v[k1 - 1]) * 0.5;
    third = exact ? v[k3] : (v[k3] + v[k3 - 1]) * 0.5;
  }
  s.min = v.front();
  s.max = v.back();
  s.median = median;
  s.first = first;
  s.third = third;
  s.mean = sum / n;
  return s;
}

void print_summary(std::ostream& out, const Summary& s) {
  for (const std::optional<double>* f : {&s.min, &s.max, &s.median, &s.first, &s.third, &s.mean}) {
    if (*f) out << **f;
    out << ',' << std::flush;
  }
}
