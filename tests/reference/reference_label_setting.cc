#include "reference/reference_label_setting.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <string>

#include "util/error.h"
#include "reference/reference_foremost.h"

namespace reference {

namespace {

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

}  // namespace

LabelSetting::LabelSetting(Workspace& w) : w_(w), graph_(w.graph) {
  const std::size_t n = static_cast<std::size_t>(graph_.V);
  edge_track.assign(n, 0);
  node_list.assign(graph_.timestamps.size(), std::vector<int>());
  backtracking_tmp.assign(n, 0);
  reached_algo2.assign(n, Record(0, 0, 0));
  distance.assign(n, 0);
  d_list.assign(n, LabelList());
}

void LabelSetting::run(const Criterion& c, int source) {
  initial_variations(source);
  if (c.unreached != infinity) {
    for (long long& value : w_.values) value = c.unreached;
    w_.values[static_cast<std::size_t>(source)] = 0;
  }
  int counter = 0;
  for (int time : graph_.timestamps) {
    if (time >= w_.values[static_cast<std::size_t>(source)]) {
      mod_dijkstra(time, source, counter, c.cheapest, c.minwait, cost_function(c));
      node_list[static_cast<std::size_t>(counter)].clear();
    }
    ++counter;
  }
  w_.predecessor.flush();
}

void LabelSetting::initial_variations(int var) {
  for (std::size_t i = 0; i < static_cast<std::size_t>(graph_.V); ++i) {
    w_.values[i] = infinity;
    edge_track[i] = 0;
    distance[i] = infinity;
    w_.f_time[i] = infinity;
    reached_algo2[i] = Record(infinity, 0, 0);
    backtracking_tmp[i] = 0;
    d_list[i].clear();
    w_.backtracking_opt[i] = Record(0, 0, 0);
  }
  fresh_records(w_);
  int min = infinity;
  for (const Edge& e : graph_.out_edges[static_cast<std::size_t>(var)]) min = std::min(min, e.t);
  distance[static_cast<std::size_t>(var)] = 0;
  w_.values[static_cast<std::size_t>(var)] = 0;
  w_.f_time[static_cast<std::size_t>(var)] = min;
  source_length = static_cast<int>(graph_.out_edges[static_cast<std::size_t>(var)].size());
  for (std::vector<int>& list : node_list) list.clear();
}

void LabelSetting::register_wakeups(int x, int time) {
  const EdgeLists& out_edges = graph_.out_edges;
  EdgeRange out = out_edges[static_cast<std::size_t>(x)];
  std::vector<int>* list = nullptr;
  int list_time = 0;
  for (std::size_t j = static_cast<std::size_t>(edge_track[x]); j < out.size(); ++j) {
    const int t = out[j].t;
    if (t > time) {
      if (list == nullptr || t != list_time) {
        list = &node_list[static_cast<std::size_t>(out_edges.step_of(graph_.timestamps, t))];
        list_time = t;
      }
      if (list->empty() || list->back() != x) list->push_back(x);
    } else if (t < time) {
      edge_track[x] = static_cast<int>(j);
    }
  }
}

bool LabelSetting::usable_front(int x, int time) {
  LabelList& labels = d_list[x];
  while (!labels.empty()) {
    if (static_cast<long long>(time) - labels.front().first <= graph_.dwell_time[x]) return true;
    labels.pop_front();
  }
  return false;
}

int LabelSetting::leave_cost(int x, int a0, int c, int time, bool minwait) const {
  if (!minwait || x >= graph_.original_V) return c;
  int charge = 0;
  int cost = 0;
  if (__builtin_mul_overflow(static_cast<long long>(time) - a0, w_.weights.c_waiting, &charge) ||
      __builtin_add_overflow(c, charge, &cost) || cost == infinity)
    walk_cost_overflow(w_.criterion, "a walk's cost plus its waiting charge");
  return cost;
}

void LabelSetting::leave_source(int time, int source, bool cheapest, bool minwait) {
  const std::greater<Entry> later;
  EdgeRange from_source = graph_.out_edges[static_cast<std::size_t>(source)];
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
    if (record.time == infinity) {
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
      if (distance[v] == infinity) dijkstra_reset_.push_back(v);
      distance[v] = leave;
      dijkstra_queue_.push_back({leave, v});
      std::push_heap(dijkstra_queue_.begin(), dijkstra_queue_.end(), later);
      record = Record(o, source, time);
      dijkstra_nodes_.push_back(v);
      if (graph_.backtracking) backtracking_tmp[v] = arrived;
      if (w_.f_time[v] == infinity) {
        w_.f_time[v] = time;
        register_wakeups(v, time);
      }
    } else {
      if (o < record.time) record.time = o;
      if (o < distance[v]) {
        distance[v] = o;
        dijkstra_queue_.push_back({o, v});
        std::push_heap(dijkstra_queue_.begin(), dijkstra_queue_.end(), later);
        if (graph_.backtracking) backtracking_tmp[v] = time;
      }
    }
  }
}

void LabelSetting::wake_stored_labels(int time, int counter, bool minwait) {
  const std::greater<Entry> later;
  for (int x : node_list[static_cast<std::size_t>(counter)]) {
    if (distance[x] != infinity || !usable_front(x, time)) continue;
    const std::pair<int, int> label = d_list[x].front();
    const int cost = leave_cost(x, label.first, label.second, time, minwait);
    distance[x] = cost;
    dijkstra_queue_.push_back({cost, x});
    std::push_heap(dijkstra_queue_.begin(), dijkstra_queue_.end(), later);
    dijkstra_reset_.push_back(x);
    if (graph_.backtracking) backtracking_tmp[x] = label.first;
  }
}

void LabelSetting::expand_step(int time, int source) {
  const std::greater<Entry> later;
  const EdgeLists& out_edges = graph_.out_edges;
  std::vector<Entry>& q = dijkstra_queue_;
  while (!q.empty()) {
    std::pop_heap(q.begin(), q.end(), later);
    const Entry cur = q.back();
    q.pop_back();
    if (cur.d != distance[cur.a]) continue;
    const unsigned extra = cur.a == source ? source_charge_ : 0u;
    EdgeRange out = out_edges[static_cast<std::size_t>(cur.a)];
    std::size_t i = static_cast<std::size_t>(edge_track[cur.a]);
    for (; i < out.size(); ++i) {
      const Edge& e = out[i];
      if (e.t < time) continue;
      if (e.t > time) break;
      const int o = static_cast<int>(static_cast<unsigned>(e.o) + extra);
      int s = 0;
      if (__builtin_add_overflow(distance[e.u], o, &s) || s == infinity)
        walk_cost_overflow(w_.criterion, "the sum of a walk's edge costs");
      const int v = e.v;
      if (s < distance[v]) {
        if (distance[v] == infinity) dijkstra_reset_.push_back(v);
        if (graph_.backtracking) backtracking_tmp[v] = time;
        distance[v] = s;
        q.push_back({s, v});
        std::push_heap(q.begin(), q.end(), later);
      }
      Record& record = reached_algo2[v];
      if (s < record.time) {
        if (record.time == infinity) dijkstra_nodes_.push_back(v);
        record = Record(s, e.u, backtracking_tmp[e.u]);
      }
    }
    edge_track[cur.a] = static_cast<int>(i);
  }
}

void LabelSetting::settle_arrivals(int time, bool minwait, CostFunction fptr) {
  for (int x : dijkstra_nodes_) {
    Record& record = reached_algo2[x];
    const int c = record.time;
    const int from = record.from;
    const int from_time = record.from_time;
    const long long r = fptr(w_, w_.values[x], c, time);
    if (r != w_.values[x]) {
      w_.values[x] = r;
      w_.backtracking_opt[x] = Record(time, from, from_time);
    }
    if (graph_.backtracking) w_.predecessor.push(static_cast<std::uint32_t>(x), Record(time, from, from_time));
    LabelList& labels = d_list[x];
    if (minwait && x < graph_.original_V) {
      while (!labels.empty()) {
        const std::pair<int, int>& back = labels.back();
        if (back.second + (static_cast<long long>(time) - back.first) * w_.weights.c_waiting < c)
          break;
        labels.pop_back();
      }
    } else {
      while (!labels.empty() && labels.back().second >= c) labels.pop_back();
    }
    labels.push_back({time, c});
    if (w_.f_time[x] == infinity) {
      w_.f_time[x] = time;
      register_wakeups(x, time);
    }
    record = Record(infinity, 0, 0);
    distance[x] = infinity;
  }
}

void LabelSetting::mod_dijkstra(int time, int source, int counter, bool cheapest, bool minwait,
                                CostFunction fptr) {
  dijkstra_queue_.clear();
  dijkstra_reset_.clear();
  dijkstra_nodes_.clear();
  source_charge_ = static_cast<unsigned>(w_.span) *
                   static_cast<unsigned>(static_cast<long long>(graph_.t_last) - time);
  distance[source] = saturate(w_.values[source]);
  leave_source(time, source, cheapest, minwait);
  wake_stored_labels(time, counter, minwait);
  expand_step(time, source);
  settle_arrivals(time, minwait, fptr);
  for (int x : dijkstra_reset_) distance[x] = infinity;
}

}  // namespace reference
