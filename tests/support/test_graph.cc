#include "support/test_graph.h"

#include "support/test_util.h"

namespace testgraph {

void TestRun::run(const Criterion& c, const Weights& weights, int source) {
  if (prepared != &c) prepare_costs(c, weights);
  set_criterion(c, weights);
  const SourceResult r = run_source(*this, c, source);
  run_time.push_back(r.run_time);
  visited.push_back(r.visited);
}

void TestRun::run_algo(const std::string& name, int source) {
  const Criterion* c = find_criterion(name);
  if (c == nullptr) {
    count_visited();
    return;
  }
  run(*c, Weights{}, source);
}

void TestRun::run_algo_linear_combination(int source, int c1, int c2, int c3, int c4, int c5,
                                          int c6) {
  const Criterion& c = linear_criterion();
  Weights w{c1, c2, c3, c4, c5, c6};
  // The weights may differ from run to run: prepare every time.
  prepare_costs(c, w);
  run(c, w, source);
}

std::unique_ptr<TestRun> load(const std::string& edges, bool backtrack, long long dwell,
                              const std::vector<long long>& bounds) {
  auto g = std::make_unique<TestRun>();
  g->read_input(testutil::write_file("g.txt", edges), false, backtrack);
  for (int i = 0; i < g->V; ++i)
    g->dwell_time[static_cast<std::size_t>(i)] =
        bounds.empty() ? dwell : bounds[static_cast<std::size_t>(i)];
  g->sources.push_back(0);
  return g;
}

const std::vector<TestCriterion>& test_criteria() {
  static const std::vector<TestCriterion> all{
      {"foremost", brute::arrival_of, brute::Sense::min, infinity},
      {"fastest", brute::duration_of, brute::Sense::min, infinity},
      {"reverse", brute::departure_of, brute::Sense::max, reverse_unreached},
      {"hopcount", brute::edges_of, brute::Sense::min, infinity},
      {"cheapest", brute::weight_of, brute::Sense::min, infinity},
      {"minwait", brute::waiting_of, brute::Sense::min, infinity},
      {"linear", nullptr, brute::Sense::min, infinity},
  };
  return all;
}

}  // namespace testgraph
