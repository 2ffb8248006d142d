// Reading the edge list, the dwell-time file and the source file into Graph.
#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "graph/error.h"
#include "graph/graph.h"
#include "graph/scanner.h"

namespace {
constexpr std::int64_t int_min = -2147483647LL - 1;
constexpr std::int64_t int_max = 2147483647LL;

int read_int(Scanner& in, std::int64_t lo, std::int64_t hi, const std::string& what) {
  std::int64_t value = 0;
  Scanner::Result r = in.next(lo, hi, value);
  if (r != Scanner::ok) throw input_error(in.path(), in.line(), in.describe(r, what));
  return static_cast<int>(value);
}

// Reads one header number; a value outside [lo, hi] is named with `rule`.
int read_header_number(Scanner& in, const char* name, std::int64_t lo, std::int64_t hi,
                       const std::string& rule) {
  std::int64_t value = 0;
  Scanner::Result r = in.next(int_min, int_max, value);
  if (r != Scanner::ok)
    throw input_error(in.path(), in.line(),
                      in.describe(r, std::string("header: ") + name));
  if (value < lo || value > hi)
    throw input_error(in.path(), in.line(),
                      std::string("header: ") + name + " " + std::to_string(value) + " " + rule);
  return static_cast<int>(value);
}

// Asks for transparent huge pages on a large array before it is first
// touched: the searches hit the per-vertex and edge arrays at random, and
// with 4 KiB pages nearly every such access also misses the TLB.
void advise_huge(const void* data, std::size_t bytes) {
  constexpr std::uintptr_t huge = std::uintptr_t{1} << 21;
  if (bytes < 2 * huge) return;
  const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(data) + huge - 1) & ~(huge - 1);
  const std::uintptr_t last = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(huge - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

// v = n copies of value, in fresh storage advised as above.
template <typename T>
void fresh(std::vector<T>& v, std::size_t n, const T& value) {
  std::vector<T>().swap(v);
  v.reserve(n);
  advise_huge(v.data(), n * sizeof(T));
  v.assign(n, value);
}

// An upper bound on the number of edges a file of this size can hold, so a
// header that promises more does not make us reserve memory for nothing.
std::size_t edges_that_fit(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || st.st_size <= 0) return 0;
  return static_cast<std::size_t>(st.st_size) / 8 + 1;
}
}  // namespace

Graph::Graph(int tmp) { (void)tmp; }

void Graph::read_input(const std::string& edge, bool compression, bool backtrack) {
  Scanner file(edge, "edge file");
  edge_file = edge;
  V = read_header_number(file, "vertex count", 1, int_max, "is below 1");
  dynamic_E = read_header_number(file, "edge count", 1, int_max, "is below 1");
  original_V = read_header_number(file, "original vertex count", 0, V,
                                  "is outside 0 to the vertex count " + std::to_string(V));
  fresh(reached_algo1, V, std::make_tuple(0LL, 0, 0));
  fresh(f_time, V, 0LL);
  fresh(reached_algo2, V, Record(0, 0, 0));
  fresh(distance, V, 0);
  fresh(d_list, V, LabelList());
  read_graph(file, !compression, backtrack);
}

void Graph::read_graph(Scanner& file, bool no_compression, bool backtrack) {
  fresh(arr_time, V, 0LL);
  fresh(dwell_time, V, 0LL);
  fresh(predecessor, V, std::vector<Record>());
  fresh(edge_track, V, 0);
  fresh(backtracking_tmp, V, 0);
  fresh(backtracking_opt, V, Record(0, 0, 0));
  backtracking = backtrack;

  // Edges in file order first, without their times (each step's first edge
  // is noted instead); the per-tail lists are built from them once the
  // out-degrees are known.
  struct Read {
    int u, v, w;
  };
  std::vector<Read> in_file_order;
  in_file_order.reserve(std::min<std::size_t>(static_cast<std::size_t>(dynamic_E),
                                              edges_that_fit(file.path())));
  std::vector<std::size_t> step_begin;
  int curr_time = 0;
  int num_timestamps = 0;
  int k = 0;
  // The description of the edge being read, built only for a message.
  auto what = [&]() {
    return "edge " + std::to_string(k + 1) + " of " + std::to_string(dynamic_E);
  };
  auto vertex_range = [&]() { return " outside 0 to " + std::to_string(V - 1); };
  auto number = [&](int& x) {
    if (!file.next_int32(x)) x = read_int(file, int_min, int_max, what());
  };
  for (; k < dynamic_E; ++k) {
    Read e;
    int time_as_read;
    number(e.u);
    if (e.u < 0 || e.u >= V)
      throw input_error(file.path(), file.line(),
                        what() + ": tail vertex " + std::to_string(e.u) + vertex_range());
    number(e.v);
    if (e.v < 0 || e.v >= V)
      throw input_error(file.path(), file.line(),
                        what() + ": head vertex " + std::to_string(e.v) + vertex_range());
    number(time_as_read);
    number(e.w);
    if (k == 0) {
      curr_time = time_as_read;
      const int stored = no_compression ? time_as_read : 0;
      t_start = stored;
      timemap[stored] = 0;
      timestamps.push_back(stored);
      step_begin.push_back(0);
    } else if (time_as_read > curr_time) {
      ++num_timestamps;
      curr_time = time_as_read;
      const int stored = no_compression ? time_as_read : num_timestamps;
      timemap[stored] = num_timestamps;
      timestamps.push_back(stored);
      node_list.emplace_back();
      step_begin.push_back(static_cast<std::size_t>(k));
    } else if (time_as_read < curr_time) {
      throw input_error(file.path(), file.line(),
                        what() + ": time " + std::to_string(time_as_read) +
                            " is earlier than the previous edge's time " + std::to_string(curr_time));
    }
    in_file_order.push_back(e);
  }
  node_list.emplace_back();
  t_last = timestamps.back();
  step_begin.push_back(in_file_order.size());

  // Out-degrees, counted in a loop of their own: the counters are hit at
  // random, and a tight loop keeps many of those misses in flight at once.
  // Every count and offset fits 32 bits since dynamic_E does.
  std::vector<std::uint32_t> fill;
  fresh(fill, static_cast<std::size_t>(V), 0u);
  for (const Read& e : in_file_order) ++fill[static_cast<std::size_t>(e.u)];
  fresh(edge_matrix.offsets, static_cast<std::size_t>(V) + 1, std::int64_t{0});
  std::uint32_t sum = 0;
  for (std::size_t x = 0; x < static_cast<std::size_t>(V); ++x) {
    const std::uint32_t d = fill[x];
    fill[x] = sum;
    sum += d;
    edge_matrix.offsets[x + 1] = sum;
  }
  std::vector<Edge>().swap(edge_matrix.edges);
  edge_matrix.edges.reserve(in_file_order.size());
  advise_huge(edge_matrix.edges.data(), in_file_order.size() * sizeof(Edge));
  edge_matrix.edges.resize(in_file_order.size());
  Edge* out = edge_matrix.edges.data();
  for (std::size_t s = 0; s + 1 < step_begin.size(); ++s) {
    const int t = timestamps[s];
    for (std::size_t i = step_begin[s]; i < step_begin[s + 1]; ++i) {
      const Read& e = in_file_order[i];
      out[fill[e.u]++] = Edge{e.u, e.v, t, e.w, 0};
    }
  }
  edge_matrix.step_of.build(timestamps);
  TimeMajorBuilder by_step;
  by_step.start(V, in_file_order.size(), time_major);
  for (std::size_t s = 0; s + 1 < step_begin.size(); ++s) {
    for (std::size_t i = step_begin[s]; i < step_begin[s + 1]; ++i)
      by_step.add(static_cast<std::uint32_t>(in_file_order[i].u), static_cast<std::uint32_t>(in_file_order[i].v));
    by_step.end_step(timestamps[s]);
  }
  by_step.finish();
}

void Graph::dwell_for_file(const std::string& filePath) {
  Scanner file(filePath, "dwell-time file");
  const int num_nodes = read_int(file, int_min, int_max, "header: vertex count");
  read_int(file, int_min, int_max, "header: mode");
  if (num_nodes != V) {
    std::cout << "Error: #Nodes of file do not correspond to #Nodes in graph!" << std::endl;
    return;
  }
  for (int i = 0; i < num_nodes; ++i) {
    std::int64_t bound = 0;
    Scanner::Result r = file.next(INT64_MIN, INT64_MAX, bound);
    if (r != Scanner::ok)
      throw input_error(file.path(), file.line(),
                        file.describe(r, "dwell time of vertex " + std::to_string(i) +
                                             " (the file declares " + std::to_string(num_nodes) +
                                             " vertices)"));
    dwell_time[i] = bound;
  }
}

void Graph::dwell_for_number(int x) {
  for (int i = 0; i < original_V; ++i) dwell_time[i] = x;
  for (int i = original_V; i < V; ++i) dwell_time[i] = infinity;
}

void Graph::initial_query(int amount) {
  for (int i = 0; i < amount; ++i) sources.push_back(std::rand() % V);
}

void Graph::initial_file_query(const std::string& filePath) {
  Scanner file(filePath, "source file");
  for (;;) {
    std::int64_t s = 0;
    Scanner::Result r = file.next(int_min, int_max, s);
    if (r == Scanner::end_of_file) return;
    if (r != Scanner::ok) throw input_error(file.path(), file.line(), file.describe(r, "source"));
    if (s < 0)
      throw input_error(file.path(), file.line(),
                        "source " + std::to_string(s) + " is negative");
    sources.push_back(static_cast<int>(s % V));
  }
}
