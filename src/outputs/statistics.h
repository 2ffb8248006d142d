// The six statistics of the run report's groups: minimum, maximum, median,
// lower quartile, upper quartile and mean.
#pragma once

#include <iosfwd>
#include <optional>
#include <vector>

#include "util/repeated_values.h"

struct Summary {
  // In report order; an absent statistic prints as an empty field.
  std::optional<double> min, max, median, first, third, mean;
};

// The statistics of `values`; all absent when there are none.
Summary summarize(std::vector<double> values);
// The same for the values `values` holds, to the last bit.
Summary summarize(const RepeatedValues& values);

// Six comma-terminated fields, each flushed as the report always was.
void print_summary(std::ostream& out, const Summary& s);
