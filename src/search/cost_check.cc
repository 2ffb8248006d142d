// The cost check: every edge cost a criterion's search adds up must lie in
// 0 .. infinity-1, as an edge of the source and as an edge of any other
// vertex. The costs are computed by the same preparation the run applies.
#include <string>

#include "search/criteria.h"
#include "util/error.h"
#include "graph/graph.h"
#include "graph/limits.h"

namespace {

const char* const cost_range = "leaves the 32-bit cost range 0 to 2147483646";

// The cost of edge (t, w) under `c`, exactly; false when it does not even
// fit 64 bits.
bool prepared_cost(const Criterion& c, const Weights& weights, bool of_source, int t, int w,
                   int t_last, long long& out) {
  out = c.prepare(Edge{0, 0, t, w, 0}, weights);
  if (!of_source || c.source_span == nullptr) return true;
  const long long to_end = static_cast<long long>(t_last) - t;
  long long term = 0;
  return !__builtin_mul_overflow(c.source_span(weights), to_end, &term) &&
         !__builtin_add_overflow(out, term, &out);
}

bool cost_ok(const Criterion& c, const Weights& weights, bool of_source, int t, int w,
             int t_last) {
  long long cost = 0;
  return prepared_cost(c, weights, of_source, t, w, t_last, cost) && cost >= 0 &&
         cost < infinity;
}

std::string describe(const Criterion& c, const Weights& weights, bool of_source, int t, int w,
                     int t_last) {
  long long cost = 0;
  const bool fits = prepared_cost(c, weights, of_source, t, w, t_last, cost);
  std::string text = std::string(c.name) + ": the cost of this edge";
  if (c.source_span != nullptr)
    text += of_source ? " as an edge of the source" : " as an edge of another vertex";
  text += ", " + (fits ? std::to_string(cost) : std::string("beyond 64 bits")) + ", ";
  text += fits && cost < 0 ? "is negative" : cost_range;
  return text;
}

}  // namespace

std::string cost_problem(const Criterion& c, const Weights& weights, int t, int w, int t_last) {
  if (c.prepare == nullptr) return "";
  for (bool of_source : {false, true})
    if (!cost_ok(c, weights, of_source, t, w, t_last))
      return describe(c, weights, of_source, t, w, t_last);
  return "";
}

void check_costs(const Graph& g, const Criterion& c, const Weights& weights) {
  if (g.sources.empty() || c.prepare == nullptr) return;
  if (c.takes_weights && weights.c_waiting < 0)
    throw input_error("", 0,
                      std::string(c.name) + ": the waiting weight " +
                          std::to_string(weights.c_waiting) + " is negative");
  if (g.prepared != &c)
    throw input_error(g.edge_file, 0,
                      std::string(c.name) + ": the edge costs were not prepared for it");
  if (g.cost_error) throw *g.cost_error;
}
