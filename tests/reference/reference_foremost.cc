#include "reference/reference_foremost.h"

#include <algorithm>
#include <vector>

#include "reference/reference_prefetch.h"
#include "search/workspace.h"

namespace reference {

void fresh_records(Workspace& w) {
  std::vector<std::uint32_t> in(static_cast<std::size_t>(w.graph.V), 0);
  for (const Edge& e : w.graph.out_edges.edges) ++in[static_cast<std::size_t>(e.v)];
  w.predecessor.lay_out(in);
}

namespace {

void mod_bfs(Workspace& w, State& st, int time, int source, int counter, std::vector<int>& q);

void initial_algo1(Workspace& w, State& st, int var) {
  const Graph& graph = w.graph;
  auto& arr_time = w.values;
  auto& reached_algo1 = st.reached_algo1;
  auto& edge_track = st.edge_track;
  auto& predecessor = w.predecessor;
  auto& f_time = w.f_time;
  auto& backtracking_opt = w.backtracking_opt;
  auto& node_list = st.node_list;
  auto& nodes_to_reach = w.nodes_to_reach;
  auto& source_length = st.source_length;
  (void)source_length;
  (void)predecessor;
  const int V = graph.V;
  for (int i = 0; i < V; ++i) {
    arr_time[i] = infinity;
    reached_algo1[i] = std::make_tuple(0LL, 0, 0);
    edge_track[i] = 0;
    f_time[i] = infinity;
    backtracking_opt[i] = Record(0, 0, 0);
  }
  fresh_records(w);
  int min = infinity;
  for (const Edge& e : graph.out_edges[var]) min = std::min(min, e.t);
  for (std::vector<int>& list : node_list) list.clear();
  arr_time[var] = min;
  reached_algo1[var] = std::make_tuple(static_cast<long long>(min), var, min);
  nodes_to_reach = V - 1;
  source_length = static_cast<int>(graph.out_edges[var].size());
}

void single_source_optimal_walk(Workspace& w, State& st, int source) {
  const Graph& graph = w.graph;
  auto& arr_time = w.values;
  auto& nodes_to_reach = w.nodes_to_reach;
  int counter = 0;
  std::vector<int> q;
  q.reserve(64);
  for (int time : graph.timestamps) {
    if (time >= arr_time[source]) {
      mod_bfs(w, st, time, source, counter, q);
      if (nodes_to_reach == 0) break;
    }
    ++counter;
  }
}

void mod_bfs(Workspace& w, State& st, int time, int source, int counter, std::vector<int>& q) {
  const Graph& graph = w.graph;
  auto& arr_time = w.values;
  auto& reached_algo1 = st.reached_algo1;
  auto& edge_track = st.edge_track;
  auto& predecessor = w.predecessor;
  auto& f_time = w.f_time;
  auto& backtracking_opt = w.backtracking_opt;
  auto& node_list = st.node_list;
  auto& nodes_to_reach = w.nodes_to_reach;
  auto& source_length = st.source_length;
  (void)source_length;
  (void)predecessor;
  const EdgeLists& out_edges = graph.out_edges;
  const std::vector<int>& timestamps = graph.timestamps;
  const std::vector<long long>& dwell_time = graph.dwell_time;
  const bool backtracking = graph.backtracking;
  q.clear();
  std::size_t head = 0;

  // Puts x on the wake-up lists of its later edge times; edges at `time`
  // go to the queue when `queue_now` is set. A vertex is entered once per
  // list and queued once: its entries would stand side by side, and every
  // repeat of a vertex at a step finds all its heads reached and changes
  // nothing.
  auto register_edges = [&](int x, bool queue_now) {
    EdgeRange out = out_edges[x];
    int last_t = time;
    bool queued = false;
    for (std::size_t j = static_cast<std::size_t>(edge_track[x]); j < out.size(); ++j) {
      const int t = out[j].t;
      if (t > time) {
        if (t != last_t) {
          node_list[static_cast<std::size_t>(out_edges.step_of(timestamps, t))].push_back(x);
          last_t = t;
        }
      } else if (t == time) {
        if (queue_now && !queued) {
          q.push_back(x);
          queued = true;
        }
      } else {
        edge_track[x] = static_cast<int>(j);
      }
    }
  };

  // Leave the source.
  EdgeRange from_source = out_edges[source];
  for (int i = edge_track[source]; i < source_length; ++i) {
    const Edge& e = from_source[i];
    if (e.t < time) continue;
    if (e.t > time) {
      edge_track[source] = i;
      break;
    }
    reached_algo1[e.v] = std::make_tuple(static_cast<long long>(time), source, time);
    if (backtracking) predecessor.push(static_cast<std::uint32_t>(e.v), Record(time, source, time));
    if (arr_time[e.v] == infinity) {
      --nodes_to_reach;
      arr_time[e.v] = time;
      if (backtracking) backtracking_opt[e.v] = Record(time, source, time);
      f_time[e.v] = time;
      if (nodes_to_reach == 0) return;
      register_edges(e.v, true);
    }
  }

  // Wake the vertices whose out-edges start now and that may still leave.
  // The woken vertices lie anywhere in memory; fetching a few entries ahead
  // keeps several of those loads in flight instead of waiting for each.
  std::vector<int>& waking = node_list[counter];
  const std::size_t n_waking = waking.size();
  for (std::size_t k = 0; k < n_waking; ++k) {
    if (const int* y = ahead(waking, k, prefetch_distance))
      fetch(reached_algo1[*y], dwell_time[*y], edge_track[*y], out_edges.offsets[*y]);
    const int x = waking[k];
    if (time - record_arrival(reached_algo1[x]) <= dwell_time[x]) q.push_back(x);
  }
  waking.clear();

  // Breadth-first expansion over the edges at this step.
  while (head < q.size()) {
    if (const int* y = ahead(q, head, prefetch_distance))
      fetch(edge_track[*y], out_edges.offsets[*y]);
    if (const int* y = ahead(q, head, prefetch_distance / 2))
      fetch_address(out_edges.edges.data() + out_edges.offsets[*y] + edge_track[*y]);
    const int cur = q[head++];
    EdgeRange out = out_edges[cur];
    std::size_t i = static_cast<std::size_t>(edge_track[cur]);
    // Edges before this step can never be used again, so the scan may move
    // edge_track past them even where it meets no later edge.
    for (; i < out.size(); ++i) {
      const Edge& e = out[i];
      if (e.t < time) continue;
      if (e.t > time) break;
      if (record_arrival(reached_algo1[e.v]) >= time && arr_time[e.v] != infinity) continue;
      const long long a = record_arrival(reached_algo1[cur]);
      reached_algo1[e.v] = std::make_tuple(static_cast<long long>(time), cur, static_cast<int>(a));
      if (backtracking) predecessor.push(static_cast<std::uint32_t>(e.v), Record(time, cur, static_cast<int>(a)));
      q.push_back(e.v);
      if (arr_time[e.v] == infinity) {
        --nodes_to_reach;
        arr_time[e.v] = time;
        if (backtracking) backtracking_opt[e.v] = Record(time, cur, static_cast<int>(a));
        f_time[e.v] = time;
        if (nodes_to_reach == 0) return;
        register_edges(e.v, false);
      }
    }
    edge_track[cur] = static_cast<int>(i);
  }
}

}  // namespace

void run_foremost(Workspace& w, State& st, int source) {
  if (st.reached_algo1.size() != static_cast<std::size_t>(w.graph.V)) {
    st.reached_algo1.assign(static_cast<std::size_t>(w.graph.V), ForemostRecord(0LL, 0, 0));
    st.edge_track.assign(static_cast<std::size_t>(w.graph.V), 0);
  }
  st.node_list.resize(w.graph.timestamps.size());
  initial_algo1(w, st, source);
  single_source_optimal_walk(w, st, source);
  w.predecessor.flush();
}

}  // namespace reference
