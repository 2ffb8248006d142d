#include "outputs/measurements.h"

#include <iostream>
#include <utility>

#include "outputs/statistics.h"

void boxplot(std::vector<double> values) {
  print_summary(std::cout, summarize(std::move(values)));
}
