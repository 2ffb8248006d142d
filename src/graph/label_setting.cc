// Label-setting search and the optimality criteria built on it.
#include <algorithm>
#include <climits>
#include <functional>
#include <string>

#include "graph/error.h"
#include "graph/graph.h"
#include "graph/label_search.h"
#include "graph/scanner.h"
#include "util/timer.h"

namespace {

// A criterion value as a starting cost. Values beyond 32 bits occur only for
// the linear combination when a walk comes back to the source; the source is
// then never cheaper to reach than it already is, so clamping changes nothing.
inline int saturate(long long x) {
  if (x > INT_MAX) return INT_MAX;
  if (x < INT_MIN) return INT_MIN;
  return static_cast<int>(x);
}

// How many wake-up or settle entries ahead per-vertex data is fetched.
constexpr std::size_t prefetch_distance = 8;

const char* const cost_range = "leaves the 32-bit cost range 0 to 2147483646";

struct CostRule {
  CostKind kind;
  const char* criterion;
  long long weight = 0;  // linear: c_weight
  long long hops = 0;    // linear: c_hopcount
  long long span = 0;    // linear: c_reverse + c_fastest
};

// The prepared cost of an edge at stored time t with weight w, as an edge of
// the source or of any other vertex, computed exactly. False when it does not
// even fit 64 bits.
bool prepared_cost(const CostRule& r, bool of_source, int t, int w, int t_last, long long& out) {
  const long long to_end = static_cast<long long>(t_last) - t;
  switch (r.kind) {
    case CostKind::span:
      out = of_source ? to_end : 0;
      return true;
    case CostKind::hops:
      out = 1;
      return true;
    case CostKind::weight:
      out = w;
      return true;
    case CostKind::none:
      out = 0;
      return true;
    case CostKind::linear: {
      // |weight * w| < 2^62 and |hops| < 2^31: only the span term can overflow.
      out = r.weight * w + r.hops;
      if (!of_source) return true;
      long long term = 0;
      return !__builtin_mul_overflow(r.span, to_end, &term) &&
             !__builtin_add_overflow(out, term, &out);
    }
  }
  return false;
}

bool cost_ok(const CostRule& r, bool of_source, int t, int w, int t_last) {
  long long c = 0;
  return prepared_cost(r, of_source, t, w, t_last, c) && c >= 0 && c < infinity;
}

std::string cost_problem(const CostRule& r, bool of_source, int t, int w, int t_last) {
  long long c = 0;
  const bool fits = prepared_cost(r, of_source, t, w, t_last, c);
  std::string text = std::string(r.criterion) + ": the cost of this edge";
  if (r.kind == CostKind::span || r.kind == CostKind::linear)
    text += of_source ? " as an edge of the source" : " as an edge of another vertex";
  text += ", " + (fits ? std::to_string(c) : std::string("beyond 64 bits")) + ", ";
  text += fits && c < 0 ? "is negative" : cost_range;
  return text;
}

// Stops the run when an edge's prepared cost, in either form, is negative or
// leaves the 32-bit range. The edge lists do not keep file order, so only on
// that path is the file read again to name the first such edge and its line.
void check_rule(Graph& g, const CostRule& r) {
  bool bad = false;
  for (const Edge& e : g.edge_matrix) {
    if (!cost_ok(r, false, e.t, e.w, g.t_last) || !cost_ok(r, true, e.t, e.w, g.t_last)) {
      bad = true;
      break;
    }
  }
  if (!bad) return;

  Scanner file(g.edge_file, "edge file");
  // Only when the file no longer holds the edges that were read.
  const Error changed = input_error(
      g.edge_file, 0,
      std::string(r.criterion) + ": an edge cost is negative or " + cost_range +
          ", and the file has changed since it was read");
  std::int64_t value = 0;
  auto next = [&]() {
    if (file.next(INT_MIN, INT_MAX, value) != Scanner::ok) throw changed;
    return static_cast<int>(value);
  };
  for (int i = 0; i < 3; ++i) next();
  int step = -1;
  int previous = 0;
  for (int k = 0; k < g.dynamic_E; ++k) {
    next();  // tail
    const long long line = file.line();
    next();  // head
    const int time_as_read = next();
    const int w = next();
    if (step < 0 || time_as_read > previous) ++step;
    previous = time_as_read;
    if (static_cast<std::size_t>(step) >= g.timestamps.size()) throw changed;
    // The stored time, whether or not the reader compressed the times.
    const int t = g.timestamps[static_cast<std::size_t>(step)];
    for (bool of_source : {false, true})
      if (!cost_ok(r, of_source, t, w, g.t_last))
        throw input_error(g.edge_file, line, cost_problem(r, of_source, t, w, g.t_last));
  }
  throw changed;
}

// One run's steps in ascending order; a step before the source's value is
// skipped but still counted, so `counter` is always the step's index.
void run_steps(Graph& g, int source, bool cheapest, bool minwait, CostFunction fptr) {
  int counter = 0;
  for (int time : g.timestamps) {
    if (time >= g.arr_time[source]) {
      g.mod_dijkstra(time, source, counter, cheapest, minwait, fptr);
      g.node_list[static_cast<std::size_t>(counter)].clear();
    }
    ++counter;
  }
}

}  // namespace

void Graph::check_costs(const std::string& algo) {
  if (sources.empty()) return;
  if (algo == "fastest")
    check_rule(*this, {CostKind::span, "fastest"});
  else if (algo == "reverse")
    check_rule(*this, {CostKind::span, "reverse"});
  else if (algo == "hopcount")
    check_rule(*this, {CostKind::hops, "hopcount"});
  else if (algo == "cheapest")
    check_rule(*this, {CostKind::weight, "cheapest"});
  else if (algo == "minwait")
    check_rule(*this, {CostKind::none, "minwait"});
}

void Graph::check_linear_costs(int c1, int c2, int c3, int c4, int c5, int c6) {
  (void)c1;
  if (sources.empty()) return;
  if (c6 < 0)
    throw input_error("", 0,
                      "linear combination: the waiting weight " + std::to_string(c6) +
                          " is negative");
  CostRule r{CostKind::linear, "linear combination"};
  r.weight = c4;
  r.hops = c5;
  r.span = static_cast<long long>(c2) + c3;
  check_rule(*this, r);
}

void Graph::mod_dijkstra(int time, int source, int counter, bool cheapest, bool minwait,
                         CostFunction fptr) {
  std::vector<tuples>& q = dijkstra_queue;
  std::vector<int>& reset = dijkstra_reset;
  std::vector<int>& nodes = dijkstra_nodes;
  q.clear();
  reset.clear();
  nodes.clear();
  const std::greater<tuples> later;
  auto push = [&](int d, int a) {
    // a is expanded when it comes to the top; start fetching where its
    // edges are.
    __builtin_prefetch(&edge_track[a]);
    __builtin_prefetch(&edge_matrix.offsets[a]);
    q.push_back({d, a});
    std::push_heap(q.begin(), q.end(), later);
  };

  distance[source] = saturate(arr_time[source]);

  // Puts x on the wake-up list of every later time of its out-edges, once
  // per time; edges at `time` itself are expanded in this call.
  auto register_edges = [&](int x) {
    EdgeRange out = edge_matrix[x];
    std::vector<int>* list = nullptr;
    int list_time = 0;
    for (std::size_t j = static_cast<std::size_t>(edge_track[x]); j < out.size(); ++j) {
      const int t = out[j].t;
      if (t > time) {
        if (list == nullptr || t != list_time) {
          list = &node_list[static_cast<std::size_t>(edge_matrix.step_of(timestamps, t))];
          list_time = t;
        }
        if (list->empty() || list->back() != x) list->push_back(x);
      } else if (t < time) {
        edge_track[x] = static_cast<int>(j);
      }
    }
  };

  // Drops the labels of x whose dwell time has run out at `time`; true when
  // a usable one is left at the front.
  auto usable_front = [&](int x) {
    LabelList& labels = d_list[x];
    while (!labels.empty()) {
      if (static_cast<long long>(time) - labels.front().first <= dwell_time[x]) return true;
      labels.pop_front();
    }
    return false;
  };

  // Cost of leaving x now from its label (a0, c): waiting is charged per
  // stored-time unit at the input's own vertices.
  auto leave_cost = [&](int x, int a0, int c) {
    if (!minwait || x >= original_V) return c;
    int charge = 0;
    int cost = 0;
    if (__builtin_mul_overflow(static_cast<long long>(time) - a0, c_waiting, &charge) ||
        __builtin_add_overflow(c, charge, &cost) || cost == infinity)
      walk_cost_overflow(criterion, "a walk's cost plus its waiting charge");
    return cost;
  };

  // Phase A: leave the source. Of several edges to one vertex at this step
  // the cheapest decides, together with a usable label when `cheapest`.
  EdgeRange from_source = edge_matrix[source];
  for (int i = edge_track[source]; i < source_length; ++i) {
    const Edge& e = from_source[static_cast<std::size_t>(i)];
    if (e.t < time) continue;
    if (e.t > time) {
      edge_track[source] = i;
      break;
    }
    const int v = e.v;
    Record& record = reached_algo2[v];
    if (std::get<0>(record) == infinity) {
      int leave = e.o;
      int arrived = time;
      if (cheapest && usable_front(v)) {
        const std::pair<int, int> label = d_list[v].front();
        const int cost = leave_cost(v, label.first, label.second);
        if (cost < e.o) {
          leave = cost;
          arrived = label.first;
        }
      }
      if (distance[v] == infinity) reset.push_back(v);
      distance[v] = leave;
      push(leave, v);
      record = Record(e.o, source, time);
      nodes.push_back(v);
      if (backtracking) backtracking_tmp[v] = arrived;
      if (f_time[v] == infinity) {
        f_time[v] = time;
        register_edges(v);
      }
    } else {
      if (e.o < std::get<0>(record)) std::get<0>(record) = e.o;
      if (e.o < distance[v]) {
        distance[v] = e.o;
        push(e.o, v);
        if (backtracking) backtracking_tmp[v] = time;
      }
    }
  }

  // Phase B: wake the vertices whose stored labels may leave now.
  // The woken vertices lie anywhere in memory; fetching ahead keeps several
  // of those loads in flight. Their edges and labels are fetched in a
  // second round, once the entries that locate them are likely in cache.
  const std::vector<int>& waking = node_list[static_cast<std::size_t>(counter)];
  const std::size_t n_waking = waking.size();
  for (std::size_t k = 0; k < n_waking; ++k) {
    if (k + 2 * prefetch_distance < n_waking) {
      const int y = waking[k + 2 * prefetch_distance];
      __builtin_prefetch(&distance[y]);
      __builtin_prefetch(&d_list[y]);
      __builtin_prefetch(&dwell_time[y]);
      __builtin_prefetch(&edge_track[y]);
      __builtin_prefetch(&edge_matrix.offsets[y]);
    }
    if (k + prefetch_distance < n_waking) {
      const int y = waking[k + prefetch_distance];
      if (!d_list[y].empty()) __builtin_prefetch(&d_list[y].front());
      __builtin_prefetch(edge_matrix.edges.data() + edge_matrix.offsets[y] + edge_track[y]);
    }
    const int x = waking[k];
    if (distance[x] != infinity || !usable_front(x)) continue;
    const std::pair<int, int> label = d_list[x].front();
    const int cost = leave_cost(x, label.first, label.second);
    distance[x] = cost;
    push(cost, x);
    reset.push_back(x);
    if (backtracking) backtracking_tmp[x] = label.first;
  }

  // Phase C: label-setting expansion over the edges at this step.
  while (!q.empty()) {
    std::pop_heap(q.begin(), q.end(), later);
    const tuples cur = q.back();
    q.pop_back();
    if (cur.d != distance[cur.a]) continue;
    EdgeRange out = edge_matrix[cur.a];
    std::size_t i = static_cast<std::size_t>(edge_track[cur.a]);
    // Edges before this step can never be used again, so the scan moves
    // edge_track past them even where it meets no later edge.
    for (; i < out.size(); ++i) {
      const Edge& e = out[i];
      if (e.t < time) continue;
      if (e.t > time) break;
      int s = 0;
      if (__builtin_add_overflow(distance[e.u], e.o, &s) || s == infinity)
        walk_cost_overflow(criterion, "the sum of a walk's edge costs");
      const int v = e.v;
      if (s < distance[v]) {
        if (distance[v] == infinity) reset.push_back(v);
        if (backtracking) backtracking_tmp[v] = time;
        distance[v] = s;
        push(s, v);
      }
      Record& record = reached_algo2[v];
      if (s < std::get<0>(record)) {
        // A vertex enters `nodes` once per step, at its first arrival.
        if (std::get<0>(record) == infinity) nodes.push_back(v);
        record = Record(s, e.u, backtracking_tmp[e.u]);
      }
    }
    edge_track[cur.a] = static_cast<int>(i);
  }

  // Phase D: settle the cheapest arrival of every vertex reached now.
  const std::size_t n_nodes = nodes.size();
  for (std::size_t k = 0; k < n_nodes; ++k) {
    if (k + prefetch_distance < n_nodes) {
      const int y = nodes[k + prefetch_distance];
      __builtin_prefetch(&arr_time[y]);
      __builtin_prefetch(&f_time[y]);
      __builtin_prefetch(&d_list[y]);
      __builtin_prefetch(&backtracking_opt[y]);
    }
    const int x = nodes[k];
    Record& record = reached_algo2[x];
    const int c = std::get<0>(record);
    const int from = std::get<1>(record);
    const int from_time = std::get<2>(record);
    const long long r = (this->*fptr)(arr_time[x], c, time);
    if (r != arr_time[x]) {
      arr_time[x] = r;
      backtracking_opt[x] = Record(time, from, from_time);
    }
    if (backtracking) predecessor[x].emplace_back(time, from, from_time);

    // Keep only labels that may still be the cheapest way to leave x.
    LabelList& labels = d_list[x];
    if (minwait && x < original_V) {
      // 64 bits: (2^32 - 1) steps of at most 2^31 - 1 each, plus a label cost,
      // stay below 2^63.
      while (!labels.empty()) {
        const std::pair<int, int>& back = labels.back();
        if (back.second + (static_cast<long long>(time) - back.first) * c_waiting < c) break;
        labels.pop_back();
      }
    } else {
      while (!labels.empty() && labels.back().second >= c) labels.pop_back();
    }
    labels.push_back({time, c});

    if (f_time[x] == infinity) {
      f_time[x] = time;
      register_edges(x);
    }
    record = Record(infinity, 0, 0);
    distance[x] = infinity;
  }

  for (int x : reset) distance[x] = infinity;
}

void Graph::run_algo(const std::string& algo, int source) {
  if (algo == "foremost") run_algo1(source);
  if (algo == "fastest") run_algo2(source);
  if (algo == "reverse") run_reverse_foremost(source);
  if (algo == "hopcount") run_hop_count(source);
  if (algo == "cheapest") run_cheapest(source);
  if (algo == "minwait") run_min_waiting_time(source);
  count_visited();
}

void Graph::run_algo_linear_combination(int source, int c1, int c2, int c3, int c4, int c5,
                                        int c6) {
  c_foremost = c1;
  c_reverse = c2;
  c_fastest = c3;
  c_weight = c4;
  c_hopcount = c5;
  c_waiting = c6;
  run_linear_combination(source);
  count_visited();
}

void Graph::initial_variations(int var) {
  for (int i = 0; i < V; ++i) {
    arr_time[i] = infinity;
    edge_track[i] = 0;
    distance[i] = infinity;
    f_time[i] = infinity;
    reached_algo2[i] = Record(infinity, 0, 0);
    backtracking_tmp[i] = 0;
    d_list[i].clear();
    predecessor[i].clear();
    backtracking_opt[i] = Record(0, 0, 0);
  }
  int min = infinity;
  for (const Edge& e : edge_matrix[var]) min = std::min(min, e.t);
  distance[var] = 0;
  arr_time[var] = 0;
  f_time[var] = min;
  source_length = static_cast<int>(edge_matrix[var].size());
  for (std::vector<int>& list : node_list) list.clear();
}

// Edge-cost preparations. The costs were checked to fit before the first
// run (check_costs), so computing in 64 bits and narrowing is exact.

void Graph::initial_algo2(int var) {
  for (Edge& e : edge_matrix)
    e.o = e.u == var ? static_cast<int>(static_cast<long long>(t_last) - e.t) : 0;
}

void Graph::initial_hop_count(int var) {
  (void)var;
  for (Edge& e : edge_matrix) e.o = 1;
}

void Graph::initial_cheapest(int var) {
  (void)var;
  for (Edge& e : edge_matrix) e.o = e.w;
}

void Graph::initial_min_waiting_time(int var) {
  (void)var;
  for (Edge& e : edge_matrix) e.o = 0;
}

void Graph::initial_linear_combination(int var) {
  const long long span = static_cast<long long>(c_reverse) + c_fastest;
  for (Edge& e : edge_matrix) {
    long long o = static_cast<long long>(c_weight) * e.w + c_hopcount;
    if (e.u == var) o += span * (static_cast<long long>(t_last) - e.t);
    e.o = static_cast<int>(o);
  }
}

// Per-step loops.

void Graph::single_source_fastest_walk(int source) {
  run_steps(*this, source, false, false, &Graph::fastest_function);
}

void Graph::single_source_reverse_foremost_walk(int source) {
  run_steps(*this, source, false, false, &Graph::reverse_foremost_function);
}

void Graph::min_hop_count(int source) {
  run_steps(*this, source, false, false, &Graph::min_hop_count_function);
}

void Graph::cheapest(int source) { run_steps(*this, source, true, false, &Graph::cheapest_function); }

void Graph::min_waiting_time(int source) {
  run_steps(*this, source, false, true, &Graph::min_waiting_time_function);
}

void Graph::linear_combination(int source) {
  run_steps(*this, source, true, true, &Graph::linear_combination_function);
}

// Cost functions. An `opt` that is still the unreached mark is no value yet:
// the first arrival sets it, whatever its size.

long long Graph::fastest_function(long long opt, int curr, int time) {
  const long long value = static_cast<long long>(time) + curr - t_last;
  return opt == infinity || value < opt ? value : opt;
}

long long Graph::reverse_foremost_function(long long opt, int curr, int time) {
  (void)time;
  const long long value = static_cast<long long>(t_last) - curr;
  return opt == reverse_unreached || value > opt ? value : opt;
}

long long Graph::min_hop_count_function(long long opt, int curr, int time) {
  (void)time;
  return opt == infinity || curr < opt ? curr : opt;
}

long long Graph::cheapest_function(long long opt, int curr, int time) {
  (void)time;
  return opt == infinity || curr < opt ? curr : opt;
}

long long Graph::min_waiting_time_function(long long opt, int curr, int time) {
  (void)time;
  return opt == infinity || curr < opt ? curr : opt;
}

long long Graph::linear_combination_function(long long opt, int curr, int time) {
  // Each product of two 32-bit factors (a time difference counts as one)
  // fits 64 bits; only the sums can overflow.
  const long long foremost = static_cast<long long>(c_foremost) * time;
  const long long fastest = static_cast<long long>(c_fastest) * (static_cast<long long>(time) - t_last);
  const long long reverse = static_cast<long long>(c_reverse) * t_last;
  long long value = 0;
  if (__builtin_add_overflow(foremost, fastest, &value) ||
      __builtin_add_overflow(value, static_cast<long long>(curr), &value) ||
      __builtin_sub_overflow(value, reverse, &value))
    throw input_error("", 0, "linear combination: a walk's value leaves the 64-bit range");
  return opt == infinity || value < opt ? value : opt;
}

// Timed drivers: reset and preparation stay outside the measured time.

void Graph::ensure_step_layout(bool with_weights) {
  if (step_layout_built && (step_layout_weights || !with_weights)) return;
  // The per-tail lists hold every step's edges of a tail in file order;
  // gathering them step by step, tails ascending, is all the layout needs.
  const std::size_t steps = timestamps.size();
  std::vector<std::size_t> step_begin(steps + 1, 0);
  for (const Edge& e : edge_matrix)
    ++step_begin[static_cast<std::size_t>(edge_matrix.step_of(timestamps, e.t)) + 1];
  for (std::size_t s = 0; s < steps; ++s) step_begin[s + 1] += step_begin[s];
  std::vector<std::size_t> fill(step_begin.begin(), step_begin.end() - 1);
  std::vector<FileOrderEdge> by_step(edge_matrix.edges.size());
  for (const Edge& e : edge_matrix)
    by_step[fill[static_cast<std::size_t>(edge_matrix.step_of(timestamps, e.t))]++] =
        FileOrderEdge{e.u, e.v, e.w};
  build_step_layout(step_layout, by_step.data(), step_begin, V, with_weights);
  step_layout_built = true;
  step_layout_weights = with_weights;
}

void Graph::run_label_setting(const LabelCriterion& c, int source) {
  criterion = c.name;
  ensure_step_layout(c.cost == CostKind::weight || c.cost == CostKind::linear);
  const LabelGraph view{&step_layout, &timestamps, &dwell_time, V, original_V, t_last};
  LabelResults out{&arr_time, &f_time, &backtracking_opt, &predecessor};
  label_search.prepare(view, c, source, out);
  Timer t;
  t.start();
  label_search.run(view, c, source, backtracking, out);
  t.stop();
  run_time.push_back(t.GetRuntime());
}

namespace {
LabelCriterion criterion_of(const char* name, CostKind cost, ValueKind value, bool cheapest,
                            bool minwait) {
  LabelCriterion c;
  c.name = name;
  c.cost = cost;
  c.value = value;
  c.cheapest = cheapest;
  c.minwait = minwait;
  return c;
}
}  // namespace

void Graph::run_algo2(int source) {
  run_label_setting(criterion_of("fastest", CostKind::span, ValueKind::fastest, false, false),
                    source);
}

void Graph::run_reverse_foremost(int source) {
  run_label_setting(criterion_of("reverse", CostKind::span, ValueKind::reverse, false, false),
                    source);
}

void Graph::run_hop_count(int source) {
  run_label_setting(criterion_of("hopcount", CostKind::hops, ValueKind::hopcount, false, false),
                    source);
}

void Graph::run_cheapest(int source) {
  run_label_setting(criterion_of("cheapest", CostKind::weight, ValueKind::cheapest, true, false),
                    source);
}

void Graph::run_min_waiting_time(int source) {
  c_waiting = 1;
  LabelCriterion c = criterion_of("minwait", CostKind::none, ValueKind::minwait, false, true);
  c.c_waiting = 1;
  run_label_setting(c, source);
}

void Graph::run_linear_combination(int source) {
  LabelCriterion c =
      criterion_of("linear combination", CostKind::linear, ValueKind::linear, true, true);
  c.c_foremost = c_foremost;
  c.c_reverse = c_reverse;
  c.c_fastest = c_fastest;
  c.c_weight = c_weight;
  c.c_hopcount = c_hopcount;
  c.c_waiting = c_waiting;
  run_label_setting(c, source);
}
