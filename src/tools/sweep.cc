#include "tools/sweep.h"

#include <algorithm>

#include "util/error.h"

namespace {

// The criterion -a names; nullptr for the default "algo1".
const Criterion* named_criterion(const std::string& algo) {
  const Criterion* c = find_criterion(algo);
  if (c == nullptr && algo != "algo1")
    throw command_line_error("unknown criterion '" + algo + "'; the criteria are " +
                             criterion_names());
  return c;
}

template <typename T>
void refuse_repeats(const std::vector<T>& entries, const char* option) {
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (std::find(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(i), entries[i]) !=
        entries.begin() + static_cast<std::ptrdiff_t>(i)) {
      std::string entry;
      if constexpr (std::is_same_v<T, std::string>)
        entry = entries[i];
      else
        entry = std::to_string(entries[i]);
      throw command_line_error(std::string("option '--") + option + "' lists '" + entry +
                               "' twice");
    }
}

}  // namespace

bool Sweep::several_criteria() const {
  return std::any_of(runs.begin(), runs.end(),
                     [&](const Combination& c) { return c.criterion != runs.front().criterion; });
}

Sweep sweep_from(const ParsedOptions& options) {
  Sweep sweep;
  sweep.linear = options.given("linear");
  const std::string algo = options.text("algo");
  const std::vector<std::string> names = split_list(algo);
  struct Named {
    const Criterion* criterion;
    std::string algo, name;
  };
  std::vector<Named> criteria;
  if (sweep.linear) {
    if (names.size() > 1)
      throw command_line_error("--linear runs the linear combination alone; -a '" + algo +
                               "' lists criteria");
    criteria.push_back(Named{&linear_criterion(), algo, "linear"});
  } else {
    refuse_repeats(names, "algo");
    for (const std::string& name : names) {
      const Criterion* c = named_criterion(name);
      if (c == nullptr && names.size() > 1)
        throw command_line_error("-a '" + algo +
                                 "': algo1 runs no search and takes no part in a list");
      criteria.push_back(Named{c, name, name});
    }
  }
  const std::vector<int> betas = options.int32_list("beta");
  refuse_repeats(betas, "beta");
  for (const Named& c : criteria)
    for (int beta : betas) sweep.runs.push_back(Combination{c.criterion, c.algo, c.name, beta});
  return sweep;
}

std::string combination_line(const Combination& c) {
  return "Sweep: " + c.name + ", beta " + std::to_string(c.beta);
}
