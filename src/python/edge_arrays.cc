#include "python/edge_arrays.h"

#include <cstdint>
#include <string>
#include <vector>

#include "graph/from_edges.h"
#include "graph/limits.h"

namespace py = pybind11;

namespace {

// Calls f with the array's data as a pointer to its own integer type.
template <typename F>
void with_integers(const py::array& a, F&& f) {
  const void* p = a.data();
  const char kind = a.dtype().kind();
  switch (a.itemsize() * (kind == 'u' ? -1 : 1)) {
    case 1: return f(static_cast<const std::int8_t*>(p));
    case 2: return f(static_cast<const std::int16_t*>(p));
    case 4: return f(static_cast<const std::int32_t*>(p));
    case 8: return f(static_cast<const std::int64_t*>(p));
    case -1: return f(static_cast<const std::uint8_t*>(p));
    case -2: return f(static_cast<const std::uint16_t*>(p));
    case -4: return f(static_cast<const std::uint32_t*>(p));
    case -8: return f(static_cast<const std::uint64_t*>(p));
    default: throw py::type_error("an edge array's integer type is not supported");
  }
}

// Values of any integer type compared as 64-bit signed ones; an unsigned
// value beyond that range counts as the largest.
template <typename T>
std::int64_t as_int64(T x) {
  if (std::is_unsigned<T>::value && static_cast<std::uint64_t>(x) > static_cast<std::uint64_t>(int64_max))
    return int64_max;
  return static_cast<std::int64_t>(x);
}

[[noreturn]] void bad_entry(const char* name, std::size_t i, std::int64_t x, const std::string& why) {
  throw py::value_error(std::string(name) + "[" + std::to_string(i) + "] = " + std::to_string(x) +
                        " " + why);
}

// The times' range, and whether they are in order already.
struct TimeSpan {
  std::int64_t lo = int64_max;
  std::int64_t hi = int64_min;
  bool sorted = true;
};

// Checks that each time is a time an edge may have.
template <typename T>
TimeSpan check_times(const T* t, std::size_t n) {
  TimeSpan span;
  std::int64_t previous = int64_min;
  for (std::size_t i = 0; i < n; ++i) {
    const std::int64_t x = as_int64(t[i]);
    if (x < int32_min || x >= infinity)
      bad_entry("t", i, x, "is not a time: times are 32-bit and below 2147483647, the mark of an unreached vertex");
    span.sorted = span.sorted && x >= previous;
    previous = x;
    span.lo = std::min(span.lo, x);
    span.hi = std::max(span.hi, x);
  }
  return span;
}

// The order of the edges by time, ties in array order; empty when the times
// are in order already. A counting sort where the times span no more values
// than there are edges (its counters cost no more than the order itself),
// else a stable radix sort of (time, index) pairs, 16 bits a pass.
template <typename T>
std::vector<std::uint32_t> time_order(const T* t, std::size_t n, const TimeSpan& span) {
  std::vector<std::uint32_t> order;
  if (span.sorted) return order;
  const std::uint64_t range = static_cast<std::uint64_t>(span.hi - span.lo);
  auto offset = [&](std::size_t i) { return static_cast<std::uint64_t>(as_int64(t[i]) - span.lo); };
  order.resize(n);
  if (range < n) {
    std::vector<std::uint32_t> place(range + 1, 0);
    for (std::size_t i = 0; i < n; ++i) ++place[offset(i)];
    std::uint32_t sum = 0;
    for (std::uint32_t& c : place) {
      const std::uint32_t here = c;
      c = sum;
      sum += here;
    }
    for (std::size_t i = 0; i < n; ++i) order[place[offset(i)]++] = static_cast<std::uint32_t>(i);
    return order;
  }
  std::vector<std::uint64_t> keys(n), other(n);
  for (std::size_t i = 0; i < n; ++i) keys[i] = (offset(i) << 32) | i;
  std::vector<std::size_t> count(std::size_t{1} << 16);
  for (unsigned shift = 32; shift < 64 && (range >> (shift - 32)) > 0; shift += 16) {
    std::fill(count.begin(), count.end(), 0);
    for (std::uint64_t k : keys) ++count[(k >> shift) & 0xFFFF];
    std::size_t sum = 0;
    for (std::size_t& c : count) {
      const std::size_t here = c;
      c = sum;
      sum += here;
    }
    for (std::uint64_t k : keys) other[count[(k >> shift) & 0xFFFF]++] = k;
    keys.swap(other);
  }
  for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<std::uint32_t>(keys[i]);
  return order;
}

// How far ahead an out-of-order gather fetches (20M shuffled edges: 16 to
// 64 alike, none about 1.5 times slower).
constexpr std::size_t gather_ahead = 32;

// Copies one column into the edges in time order, each entry checked to
// lie in [lo, hi]; returns the largest entry.
template <typename T, typename Set>
std::int64_t gather(const char* name, const T* column, const std::vector<std::uint32_t>& order,
                    std::size_t n, std::int64_t lo, std::int64_t hi, const std::string& why,
                    std::vector<StepEdge>& edges, Set set) {
  std::int64_t largest = int64_min;
  for (std::size_t k = 0; k < n; ++k) {
    // Out of order the entries are gathered at random: fetch some ahead.
    if (!order.empty() && k + gather_ahead < n) __builtin_prefetch(column + order[k + gather_ahead]);
    const std::size_t i = order.empty() ? k : order[k];
    const std::int64_t x = as_int64(column[i]);
    if (x < lo || x > hi) bad_entry(name, i, x, why);
    largest = std::max(largest, x);
    set(edges[k], static_cast<int>(x));
  }
  return largest;
}

}  // namespace

GraphPointer graph_from_arrays(const py::array& u, const py::array& v, const py::array& t,
                               const py::object& w, long long num_vertices) {
  const std::size_t n = static_cast<std::size_t>(t.size());
  if (n == 0) throw py::value_error("a graph needs at least one edge");
  if (n > static_cast<std::size_t>(int32_max))
    throw py::value_error("more than 2147483647 edges");
  const bool weighted = !w.is_none();
  py::array weights;
  if (weighted) weights = py::reinterpret_borrow<py::array>(w);

  py::gil_scoped_release unlocked;
  EdgesBySteps by_steps;
  std::vector<std::uint32_t> order;
  with_integers(t, [&](auto* p) { order = time_order(p, n, check_times(p, n)); });

  std::vector<StepEdge>& edges = by_steps.edges;
  edges.resize(n);
  const std::int64_t most = num_vertices < 0 ? int32_max - 1 : num_vertices - 1;
  const std::string not_vertex =
      num_vertices < 0 ? "is not a vertex: vertices are 0 to 2147483646"
                       : "is not a vertex: vertices are 0 to num_vertices - 1 = " + std::to_string(most);
  std::int64_t largest = 0;
  with_integers(u, [&](auto* p) {
    largest = std::max(largest, gather("u", p, order, n, 0, most, not_vertex, edges,
                                       [](StepEdge& e, int x) { e.u = x; }));
  });
  with_integers(v, [&](auto* p) {
    largest = std::max(largest, gather("v", p, order, n, 0, most, not_vertex, edges,
                                       [](StepEdge& e, int x) { e.v = x; }));
  });
  if (weighted)
    with_integers(weights, [&](auto* p) {
      gather("w", p, order, n, int32_min, int32_max, "is not a 32-bit weight", edges,
             [](StepEdge& e, int x) { e.o = x; });
    });
  else
    for (StepEdge& e : edges) e.o = 1;

  // The steps: where the time changes along the sorted order.
  with_integers(t, [&](auto* p) {
    for (std::size_t k = 0; k < n; ++k) {
      if (!order.empty() && k + gather_ahead < n) __builtin_prefetch(p + order[k + gather_ahead]);
      by_steps.note_time(k, static_cast<int>(p[order.empty() ? k : order[k]]));
    }
  });

  const int V = num_vertices < 0 ? static_cast<int>(largest + 1) : static_cast<int>(num_vertices);
  auto handle = std::make_unique<GraphHandle>();
  build_graph(handle->graph, V, V, by_steps);
  handle->edges = std::move(by_steps);
  return handle;
}
