#include "import/import_summary.h"

#include <algorithm>

#include "import/import_source.h"

namespace {
// Fewer rises than this prove nothing about a column's order.
constexpr std::int64_t rises_that_look_like_time = 8;

std::string counted(std::int64_t n, const char* one, const char* many) {
  return with_thousands(n) + " " + (n == 1 ? one : many);
}

// Counts the repeats among one time step's (tail, head) pairs.
std::int64_t repeats_in(std::vector<std::uint64_t>& pairs) {
  if (pairs.size() < 2) return 0;
  std::sort(pairs.begin(), pairs.end());
  std::int64_t n = 0;
  for (std::size_t i = 1; i < pairs.size(); ++i)
    if (pairs[i] == pairs[i - 1]) ++n;
  return n;
}

std::uint64_t pair_of(const ImportedEdge& e) {
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(e.u)) << 32 | static_cast<std::uint32_t>(e.v);
}

// Why the columns look swapped, or empty when they do not.
std::string column_doubt(const ImportSummary& s, const EdgeImporter& edges) {
  constexpr std::int64_t year_2000 = 946684800;
  const char* names[] = {"tail (u)", "head (v)"};
  for (int c = 0; c < 2; ++c) {
    const ColumnShape& shape = edges.shape(c);
    if (!edges.times_in_order() && shape.rising && shape.rises >= rises_that_look_like_time)
      return std::string("the times go back and forth while the ") + names[c] +
             " column only rises, as times do";
    if (s.t_last < year_2000 && shape.unix_like * 2 > static_cast<std::int64_t>(edges.stored_edges()))
      return std::string("most ") + names[c] + " ids look like Unix times (such as " +
             std::to_string(shape.example) + ") while the times do not";
  }
  return "";
}
}  // namespace

ImportSummary summarize(const EdgeImporter& edges, const std::vector<std::uint64_t>& order) {
  ImportSummary s;
  s.vertices = edges.vertex_count();
  s.edges = edges.edge_count();
  const std::size_t n = edges.stored_edges();
  if (n == 0) return s;
  const std::int64_t shift = edges.time_shift();
  // What needs no order, in the order stored.
  s.w_min = s.w_max = edges.edge(0).w;
  std::int32_t t_min = edges.edge(0).t, t_max = t_min;
  for (std::size_t i = 0; i < n; ++i) {
    const ImportedEdge& e = edges.edge(i);
    s.w_min = std::min(s.w_min, e.w);
    s.w_max = std::max(s.w_max, e.w);
    t_min = std::min(t_min, e.t);
    t_max = std::max(t_max, e.t);
    if (e.u == e.v) ++s.self_loops;
    if (e.t + shift < 0) ++s.before_zero;
  }
  s.t_first = t_min + shift;
  s.t_last = t_max + shift;
  // Steps in time order; only a step of several edges looks at their ends.
  auto index = [&](std::size_t i) {
    return order.empty() ? i : static_cast<std::size_t>(order[i] & 0xFFFFFFFFu);
  };
  std::vector<std::uint64_t> pairs;
  std::size_t begin = 0;
  while (begin < n) {
    const std::int32_t t = edges.edge(index(begin)).t;
    std::size_t end = begin + 1;
    while (end < n && edges.edge(index(end)).t == t) ++end;
    ++s.distinct_times;
    if (end - begin > 1) {
      pairs.clear();
      for (std::size_t i = begin; i < end; ++i) pairs.push_back(pair_of(edges.edge(index(i))));
      s.repeated += repeats_in(pairs);
    }
    begin = end;
  }
  return s;
}

std::string summary_text(const ImportSummary& s) {
  return counted(s.vertices, "vertex", "vertices") + ", " + counted(s.edges, "edge", "edges") + ", " +
         counted(s.distinct_times, "distinct time", "distinct times") + " from " +
         std::to_string(s.t_first) + " to " + std::to_string(s.t_last) + ", weights " +
         std::to_string(s.w_min) + " to " + std::to_string(s.w_max) + ", " +
         counted(s.self_loops, "self-loop", "self-loops") + ", " +
         counted(s.repeated, "repeated edge", "repeated edges");
}

std::vector<std::string> import_warnings(const ImportSummary& s, const EdgeImporter& edges) {
  std::vector<std::string> warnings;
  if (s.before_zero > 0)
    warnings.push_back(counted(s.before_zero, "edge has a time", "edges have times") +
                       " before 0, which lindrak's criteria other than foremost leave out; "
                       "--rebase-time shifts the times to start at 0");
  const std::string doubt = column_doubt(s, edges);
  if (!doubt.empty())
    warnings.push_back(doubt + ": are the columns in the right order? (--format, --columns)");
  return warnings;
}
