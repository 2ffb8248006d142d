// Every label-setting criterion and the linear combination against the
// exhaustive walk search, on many random small graphs: the values printed by
// `lindrak --print` must be the optimum over all walks for every vertex but
// the source.
#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "reference/brute_force.h"
#include "support/test_graph.h"
#include "support/test_util.h"

namespace {

using testutil::operator<<;

using testgraph::TestRun;


struct Weights {
  int foremost = 0, reverse = 0, fastest = 0, weight = 0, hopcount = 0, waiting = 0;
};

using Criterion = testgraph::TestCriterion;

// Every label-setting criterion: all but foremost, which its own test file
// compares with the brute force.
const std::vector<Criterion> criteria(testgraph::test_criteria().begin() + 1,
                                      testgraph::test_criteria().end());

brute::Objective objective(const std::string& name, const Weights& c) {
  for (const Criterion& t : testgraph::test_criteria())
    if (name == t.name && t.objective) return t.objective;
  return brute::linear_objective(c.foremost, c.reverse, c.fastest, c.weight, c.hopcount,
                                 c.waiting);
}

// Each vertex once more with a parallel edge at the same step and another
// weight, so that parallel edges from the source occur often.
void add_parallel_edges(std::mt19937& rng, brute::Graph& g) {
  std::vector<brute::Edge> edges;
  for (const brute::Edge& e : g.edges) {
    edges.push_back(e);
    if (std::uniform_int_distribution<int>(0, 99)(rng) < 25) {
      brute::Edge twin = e;
      twin.w = (e.w + 1 + std::uniform_int_distribution<int>(0, 4)(rng)) % 7;
      edges.push_back(twin);
    }
  }
  g.edges = edges;
}

struct Case {
  brute::Graph g;
  bool dwell_file = true;  // else one bound for all input vertices via --beta
  long long beta = infinity;
  Weights weights;
};

Case random_case(std::mt19937& rng, int index) {
  brute::GraphOptions o;
  if (index % 2 == 0) {
    o.max_vertices = 6;
    o.max_edges = 8 + index % 7;
  } else {
    // Few vertices and many edges: vertices are reached often, so labels
    // pile up, run out and get pruned.
    o.min_vertices = 3;
    o.max_vertices = 4;
    o.min_edges = 8;
    o.max_edges = 13;
  }
  o.time_hi = 4 + index % 7;
  o.max_weight = 6;
  o.auxiliary = index % 3 != 0;
  o.parallel_percent = 20;
  Case c;
  c.g = brute::random_graph(rng, o);
  add_parallel_edges(rng, c.g);
  const brute::DwellKind kinds[] = {brute::DwellKind::zero, brute::DwellKind::small,
                                    brute::DwellKind::unbounded, brute::DwellKind::mixed};
  if (index % 5 == 4) {
    // One bound for the input's vertices; auxiliary vertices stay unbounded.
    c.dwell_file = false;
    c.beta = std::uniform_int_distribution<int>(0, 3)(rng);
    if (index % 10 == 9) c.beta = infinity;
    for (int x = 0; x < c.g.V; ++x)
      c.g.dwell[static_cast<std::size_t>(x)] = x < c.g.original_V ? c.beta : infinity;
  } else {
    c.g.dwell = brute::random_dwell(rng, c.g.V, kinds[index % 4]);
  }
  auto draw = [&]() { return std::uniform_int_distribution<int>(0, 3)(rng); };
  c.weights = {draw(), draw(), draw(), draw(), draw(), draw()};
  return c;
}

std::string describe_case(const Case& c, const Criterion& crit, int source) {
  std::ostringstream out;
  out << "criterion " << crit.name << ", source " << source << ", original_V " << c.g.original_V;
  if (std::string(crit.name) == "linear")
    out << ", weights u=" << c.weights.foremost << " v=" << c.weights.reverse
        << " w=" << c.weights.fastest << " x=" << c.weights.weight << " y=" << c.weights.hopcount
        << " z=" << c.weights.waiting;
  if (!c.dwell_file) out << ", --beta " << c.beta;
  out << "\n" << brute::describe(c.g);
  return out.str();
}

// Runs one criterion from every vertex in one process and compares each
// run's printed values with the exhaustive optimum. Returns false on the
// first difference (reported as a test failure).
bool compare(const Case& c, const Criterion& crit) {
  const std::string edges = testutil::write_file("g.txt", brute::edge_file_text(c.g));
  std::string sources;
  for (int s = 0; s < c.g.V; ++s) sources += std::to_string(s) + "\n";
  std::vector<std::string> args{"-e", edges, "-f", testutil::write_file("s.txt", sources),
                                "--print"};
  if (c.dwell_file) {
    args.push_back("-n");
    args.push_back(testutil::write_file("d.txt", brute::dwell_file_text(c.g)));
  } else {
    args.push_back("-b");
    args.push_back(std::to_string(c.beta));
  }
  const bool linear = std::string(crit.name) == "linear";
  if (linear) {
    const Weights& w = c.weights;
    for (auto [flag, value] : {std::pair<const char*, int>{"-u", w.foremost}, {"-v", w.reverse},
                               {"-w", w.fastest}, {"-x", w.weight}, {"-y", w.hopcount},
                               {"-z", w.waiting}}) {
      args.push_back(flag);
      args.push_back(std::to_string(value));
    }
    args.push_back("--linear");
  } else {
    args.push_back("-a");
    args.push_back(crit.name);
  }
  const testutil::RunResult r = testutil::run_lindrak(args);
  if (r.status != 0) {
    ADD_FAILURE() << "exit " << r.status << ": " << r.err << describe_case(c, crit, 0);
    return false;
  }
  const std::vector<brute::OptLine> lines = brute::parse_opt_lines(r.out);
  const int n = c.g.original_V;
  if (lines.size() != static_cast<std::size_t>(n) * static_cast<std::size_t>(c.g.V)) {
    ADD_FAILURE() << lines.size() << " value lines\n" << r.out << describe_case(c, crit, 0);
    return false;
  }
  const brute::Objective f = objective(crit.name, c.weights);
  for (int s = 0; s < c.g.V; ++s) {
    const std::vector<std::optional<long long>> best = brute::best(c.g, s, f, crit.sense);
    for (int v = 0; v < n; ++v) {
      const brute::OptLine& line =
          lines[static_cast<std::size_t>(s) * static_cast<std::size_t>(n) + static_cast<std::size_t>(v)];
      if (line.i != v) {
        ADD_FAILURE() << "line for vertex " << line.i << " where " << v << " was due";
        return false;
      }
      if (v == s) continue;
      const std::optional<long long>& b = best[static_cast<std::size_t>(v)];
      const long long expected = b ? *b : crit.unreached;
      if (line.value != expected) {
        ADD_FAILURE() << "vertex " << v << ": lindrak " << line.value << ", exhaustive "
                      << expected << "\n"
                      << describe_case(c, crit, s);
        return false;
      }
    }
  }
  return true;
}


class CriteriaBruteForce : public ::testing::TestWithParam<Criterion> {};

TEST_P(CriteriaBruteForce, OptimumForEveryVertexOnRandomGraphs) {
  const Criterion& crit = GetParam();
  std::mt19937 rng(20261221u);
  constexpr int cases = 300;
  for (int i = 0; i < cases; ++i) {
    const Case c = random_case(rng, i);
    if (!compare(c, crit)) return;
  }
}

INSTANTIATE_TEST_SUITE_P(All, CriteriaBruteForce, ::testing::ValuesIn(criteria),
                         [](const ::testing::TestParamInfo<Criterion>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
