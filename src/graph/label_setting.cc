// The label-setting search: one call of mod_dijkstra per time step, in four
// phases — leave the source, wake stored labels, expand the step's edges in
// cost order, settle the step's arrivals.
#include <algorithm>
#include <climits>
#include <functional>
#include <string>

#include "graph/error.h"
#include "graph/prefetch.h"
#include "graph/workspace.h"

namespace {

// A criterion value as a starting cost. Values beyond 32 bits occur only for
// the linear combination when a walk comes back to the source; the source is
// then never cheaper to reach than it already is, so clamping changes nothing.
inline int saturate(long long x) {
  if (x > INT_MAX) return INT_MAX;
  if (x < INT_MIN) return INT_MIN;
  return static_cast<int>(x);
}

[[noreturn]] void walk_cost_overflow(const char* criterion, const char* cause) {
  throw input_error("", 0,
                    std::string(criterion) + ": " + cause +
                        " leaves the 32-bit cost range 0 to 2147483646");
}

const std::greater<tuples> later;

}  // namespace

// The phases below are written as functions of their own for reading; they
// are inlined into mod_dijkstra, which runs once per step, as many times as
// there are steps (about one per edge on some networks).

void Workspace::initial_variations(int var) {
  const int V = graph.V;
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
  for (const Edge& e : graph.edge_matrix[var]) min = std::min(min, e.t);
  distance[var] = 0;
  arr_time[var] = 0;
  f_time[var] = min;
  source_length = static_cast<int>(graph.edge_matrix[var].size());
  for (std::vector<int>& list : node_list) list.clear();
}

// One run's steps in ascending order; a step before the source's value is
// skipped but still counted, so `counter` is always the step's index.
void Workspace::single_source_label_setting(int source, const Criterion& c) {
  int counter = 0;
  for (int time : graph.timestamps) {
    if (time >= arr_time[source]) {
      mod_dijkstra(time, source, counter, c.cheapest, c.minwait, c.cost);
      node_list[static_cast<std::size_t>(counter)].clear();
    }
    ++counter;
  }
}

// Puts x on the wake-up list of every later time of its out-edges, once per
// time; edges at `time` itself are expanded in this step.
[[gnu::always_inline]] inline void Workspace::register_wakeups(int x, int time) {
  const EdgeLists& edge_matrix = graph.edge_matrix;
  EdgeRange out = edge_matrix[x];
  std::vector<int>* list = nullptr;
  int list_time = 0;
  for (std::size_t j = static_cast<std::size_t>(edge_track[x]); j < out.size(); ++j) {
    const int t = out[j].t;
    if (t > time) {
      if (list == nullptr || t != list_time) {
        list = &node_list[static_cast<std::size_t>(edge_matrix.step_of(graph.timestamps, t))];
        list_time = t;
      }
      if (list->empty() || list->back() != x) list->push_back(x);
    } else if (t < time) {
      edge_track[x] = static_cast<int>(j);
    }
  }
}

// Drops the labels of x whose dwell time has run out at `time`; true when a
// usable one is left at the front.
[[gnu::always_inline]] inline bool Workspace::usable_front(int x, int time) {
  LabelList& labels = d_list[x];
  while (!labels.empty()) {
    if (static_cast<long long>(time) - labels.front().first <= graph.dwell_time[x]) return true;
    labels.pop_front();
  }
  return false;
}

// Cost of leaving x now from its label (a0, c): waiting is charged per
// stored-time unit at the input's own vertices.
[[gnu::always_inline]] inline int Workspace::leave_cost(int x, int a0, int c, int time, bool minwait) const {
  if (!minwait || x >= graph.original_V) return c;
  int charge = 0;
  int cost = 0;
  if (__builtin_mul_overflow(static_cast<long long>(time) - a0, weights.c_waiting, &charge) ||
      __builtin_add_overflow(c, charge, &cost) || cost == infinity)
    walk_cost_overflow(criterion, "a walk's cost plus its waiting charge");
  return cost;
}

namespace {
// Queues vertex a at cost d, and starts fetching where its edges are: it is
// expanded when it comes to the top.
inline void push(std::vector<tuples>& q, const std::vector<int>& edge_track,
                 const EdgeLists& edge_matrix, int d, int a) {
  fetch(edge_track[a], edge_matrix.offsets[a]);
  q.push_back({d, a});
  std::push_heap(q.begin(), q.end(), later);
}
}  // namespace

// Phase A: leave the source. Of several edges to one vertex at this step the
// cheapest decides, together with a usable label when `cheapest`.
[[gnu::always_inline]] inline void Workspace::leave_source(int time, int source, bool cheapest, bool minwait) {
  const EdgeLists& edge_matrix = graph.edge_matrix;
  const bool backtracking = graph.backtracking;
  EdgeRange from_source = edge_matrix[source];
  for (int i = edge_track[source]; i < source_length; ++i) {
    const Edge& e = from_source[static_cast<std::size_t>(i)];
    if (e.t < time) continue;
    if (e.t > time) {
      edge_track[source] = i;
      break;
    }
    const int o = static_cast<int>(static_cast<unsigned>(e.o) + source_charge_);
    const int v = e.v;
    Record& record = reached_algo2[v];
    if (record_value(record) == infinity) {
      int leave = o;
      int arrived = time;
      if (cheapest && usable_front(v, time)) {
        const std::pair<int, int> label = d_list[v].front();
        const int cost = leave_cost(v, label.first, label.second, time, minwait);
        if (cost < o) {
          leave = cost;
          arrived = label.first;
        }
      }
      if (distance[v] == infinity) dijkstra_reset.push_back(v);
      distance[v] = leave;
      push(dijkstra_queue, edge_track, edge_matrix, leave, v);
      record = Record(o, source, time);
      dijkstra_nodes.push_back(v);
      if (backtracking) backtracking_tmp[v] = arrived;
      if (f_time[v] == infinity) {
        f_time[v] = time;
        register_wakeups(v, time);
      }
    } else {
      if (o < record_value(record)) record_value(record) = o;
      if (o < distance[v]) {
        distance[v] = o;
        push(dijkstra_queue, edge_track, edge_matrix, o, v);
        if (backtracking) backtracking_tmp[v] = time;
      }
    }
  }
}

// Phase B: wake the vertices whose stored labels may leave now. Their edges
// and labels are fetched in a second round, once the entries that locate
// them are likely in cache.
[[gnu::always_inline]] inline void Workspace::wake_stored_labels(int time, int counter, bool minwait) {
  const EdgeLists& edge_matrix = graph.edge_matrix;
  const std::vector<long long>& dwell_time = graph.dwell_time;
  const std::vector<int>& waking = node_list[static_cast<std::size_t>(counter)];
  const std::size_t n_waking = waking.size();
  for (std::size_t k = 0; k < n_waking; ++k) {
    if (const int* y = ahead(waking, k, 2 * prefetch_distance))
      fetch(distance[*y], d_list[*y], dwell_time[*y], edge_track[*y], edge_matrix.offsets[*y]);
    if (const int* y = ahead(waking, k, prefetch_distance)) {
      if (!d_list[*y].empty()) fetch(d_list[*y].front());
      fetch_address(edge_matrix.edges.data() + edge_matrix.offsets[*y] + edge_track[*y]);
    }
    const int x = waking[k];
    if (distance[x] != infinity || !usable_front(x, time)) continue;
    const std::pair<int, int> label = d_list[x].front();
    const int cost = leave_cost(x, label.first, label.second, time, minwait);
    distance[x] = cost;
    push(dijkstra_queue, edge_track, edge_matrix, cost, x);
    dijkstra_reset.push_back(x);
    if (graph.backtracking) backtracking_tmp[x] = label.first;
  }
}

// Phase C: label-setting expansion over the edges at this step.
[[gnu::always_inline]] inline void Workspace::expand_step(int time, int source) {
  const EdgeLists& edge_matrix = graph.edge_matrix;
  const bool backtracking = graph.backtracking;
  std::vector<tuples>& q = dijkstra_queue;
  while (!q.empty()) {
    std::pop_heap(q.begin(), q.end(), later);
    const tuples cur = q.back();
    q.pop_back();
    if (cur.d != distance[cur.a]) continue;
    // The source's edges cost their charge on top (all edges expanded now
    // are at `time`).
    const unsigned extra = cur.a == source ? source_charge_ : 0u;
    EdgeRange out = edge_matrix[cur.a];
    std::size_t i = static_cast<std::size_t>(edge_track[cur.a]);
    // Edges before this step can never be used again, so the scan moves
    // edge_track past them even where it meets no later edge.
    for (; i < out.size(); ++i) {
      const Edge& e = out[i];
      if (e.t < time) continue;
      if (e.t > time) break;
      const int o = static_cast<int>(static_cast<unsigned>(e.o) + extra);
      int s = 0;
      if (__builtin_add_overflow(distance[e.u], o, &s) || s == infinity)
        walk_cost_overflow(criterion, "the sum of a walk's edge costs");
      const int v = e.v;
      if (s < distance[v]) {
        if (distance[v] == infinity) dijkstra_reset.push_back(v);
        if (backtracking) backtracking_tmp[v] = time;
        distance[v] = s;
        push(q, edge_track, edge_matrix, s, v);
      }
      Record& record = reached_algo2[v];
      if (s < record_value(record)) {
        // A vertex enters `nodes` once per step, at its first arrival.
        if (record_value(record) == infinity) dijkstra_nodes.push_back(v);
        record = Record(s, e.u, backtracking_tmp[e.u]);
      }
    }
    edge_track[cur.a] = static_cast<int>(i);
  }
}

// Phase D: settle the cheapest arrival of every vertex reached now.
[[gnu::always_inline]] inline void Workspace::settle_arrivals(int time, bool minwait, CostFunction fptr) {
  const std::vector<int>& nodes = dijkstra_nodes;
  const std::size_t n_nodes = nodes.size();
  for (std::size_t k = 0; k < n_nodes; ++k) {
    if (const int* y = ahead(nodes, k, prefetch_distance))
      fetch(arr_time[*y], f_time[*y], d_list[*y], backtracking_opt[*y]);
    const int x = nodes[k];
    Record& record = reached_algo2[x];
    const int c = record_value(record);
    const int from = record_from(record);
    const int from_time = record_from_time(record);
    const long long r = fptr(*this, arr_time[x], c, time);
    if (r != arr_time[x]) {
      arr_time[x] = r;
      backtracking_opt[x] = Record(time, from, from_time);
    }
    if (graph.backtracking) predecessor[x].emplace_back(time, from, from_time);

    // Keep only labels that may still be the cheapest way to leave x.
    LabelList& labels = d_list[x];
    if (minwait && x < graph.original_V) {
      // 64 bits: (2^32 - 1) steps of at most 2^31 - 1 each, plus a label cost,
      // stay below 2^63.
      while (!labels.empty()) {
        const std::pair<int, int>& back = labels.back();
        if (back.second + (static_cast<long long>(time) - back.first) * weights.c_waiting < c)
          break;
        labels.pop_back();
      }
    } else {
      while (!labels.empty() && labels.back().second >= c) labels.pop_back();
    }
    labels.push_back({time, c});

    if (f_time[x] == infinity) {
      f_time[x] = time;
      register_wakeups(x, time);
    }
    record = Record(infinity, 0, 0);
    distance[x] = infinity;
  }
}

void Workspace::mod_dijkstra(int time, int source, int counter, bool cheapest, bool minwait,
                             CostFunction fptr) {
  dijkstra_queue.clear();
  dijkstra_reset.clear();
  dijkstra_nodes.clear();
  // Modulo 2^32, as the edge costs are kept: exact wherever it is used, since
  // the cost check passed for every edge of the source.
  source_charge_ = static_cast<unsigned>(span) *
                   static_cast<unsigned>(static_cast<long long>(graph.t_last) - time);
  distance[source] = saturate(arr_time[source]);

  leave_source(time, source, cheapest, minwait);
  wake_stored_labels(time, counter, minwait);
  expand_step(time, source);
  settle_arrivals(time, minwait, fptr);

  for (int x : dijkstra_reset) distance[x] = infinity;
}
