// The general step without walk records: labels that can run out, the
// linear combination, dwell bounds; the four phases with a (cost, vertex id)
// heap in phase C. Only the values count here, not which of several equal
// arrivals a vertex keeps.
#include "graph/label_setting.h"

#include "graph/label_steps.h"

using namespace label_detail;

template <bool Expiring, bool PerEdge, long long (*Value)(const Workspace&, long long, int, int)>
void LabelSearch::mod_dijkstra(Workspace& w, const Criterion& c, std::size_t step, int source) {
  const Graph& g = w.graph;
  const StepLayout& L = g.steps;
  const int time = g.timestamps[step];
  const std::uint32_t* vx = L.vertex.data() + L.vertex_begin[step];
  const std::uint32_t nv = L.vertex_count(step);
  const std::uint32_t nt = L.tail_count(step);
  const std::uint32_t* edge_begin = L.edge_begin.data() + L.tail_begin[step];
  const std::uint32_t* head = L.head.data();
  const std::int32_t* edge_cost = L.cost.data();
  const std::vector<long long>& dwell_time = g.dwell_time;
  const std::uint32_t source_id = static_cast<std::uint32_t>(source);
  Local* local = local_.data();
  Vertex* vertex = vertex_.data();

  const std::uint8_t* chain = L.chain.data() + L.tail_begin[step];
  // The next step's vertices are fetched while this one runs, a few with
  // every vertex this step reads: a step holds too few vertices for a fixed
  // distance ahead within it to hide the loads.
  const std::uint32_t* ahead = vx + nv;
  const std::uint32_t* const ahead_end =
      step + 2 < L.vertex_begin.size() ? L.vertex.data() + L.vertex_begin[step + 2] : ahead;
  auto fetch_ahead = [&]() {
    for (int k = 0; k < 2 && ahead != ahead_end; ++k, ++ahead) __builtin_prefetch(&vertex[*ahead]);
  };
  // Every local entry is clear at the start of a step (the end of the step
  // clears what it set): a step costs what it touches, not the number of
  // its vertices. Only tails keep a leaving cost: a head that is no tail
  // leaves nothing at this step.
  touched_.clear();
  auto set_dist = [&](std::uint32_t j, int d) {
    if (local[j].dist == unreached) touched_.push_back(j);
    local[j].dist = d;
  };
  // At the source's last step the keys of phases A and B are made a heap at
  // once in phase C, which pushes its own into the same heap. Only chain
  // tails go into it: the others change no tail's cost when their turn
  // comes, so they relax afterwards (see below).
  initial_.clear();
  // Vertices reached at this step, each once: at most nv, and one slot
  // more for an unconditional write.
  std::uint32_t* const nodes = nodes_.data();
  std::uint32_t n_nodes = 0;
  const std::greater<std::uint64_t> later;
  bool in_phase_c = false;
  // The source, when it comes up again in phase C, has already spent its
  // edges in phase A unless this is its last step with edges.
  const bool source_expands = step == source_last_;
  // The chain tails with a key but no turn yet (their `improved` is 0 then,
  // 1 after their turn), and the cost of the turn now being taken.
  std::uint32_t open = 0;
  int level = 0;
  level_.clear();
  auto push = [&](int d, std::uint32_t j) {
    // No edge at this step, or none to a tail: its turn changes no cost.
    if (j >= nt || chain[j] == 0) return;
    if (!source_expands) return;  // the work list needs no keys
    if (local[j].improved < 0) {
      local[j].improved = 0;
      ++open;
    }
    if (!in_phase_c) {
      initial_.push_back(key_of(d, j));
    } else if (d == level) {
      level_.push_back(j);
    } else {
      initial_.push_back(key_of(d, j));
      std::push_heap(initial_.begin(), initial_.end(), later);
    }
  };

  // The source's place among the step's tails, if it is one (nv if not:
  // as a head only it is settled like any vertex); it starts from its value
  // so far.
  const bool source_is_tail =
      source_at_ < source_steps_.size() && source_steps_[source_at_] == step;
  const std::uint32_t source_local = source_is_tail ? source_local_[source_at_] : nv;
  if (source_is_tail) set_dist(source_local, saturate(vertex[source_id].opt));
  // Only the costs count, not which of equal arrivals a vertex keeps. So a
  // step where no tail has an edge to a tail (and the source is none of its
  // tails) needs no queue: no tail's leaving cost can change after it is
  // woken, so each woken tail relaxes its edges at once.
  const bool direct = !source_is_tail && !any_chain(chain, nt);
  bool overflow = false;  // of a direct relaxation, raised after phase B

  // Edge costs: an edge of the source costs span * (t_last - time) more,
  // taken modulo 2^32 as the costs are kept: exact wherever it is used,
  // since the cost check passed for every edge.
  const unsigned source_charge =
      static_cast<unsigned>(w.span) * static_cast<unsigned>(static_cast<long long>(g.t_last) - time);
  const int constant_cost = L.constant_cost;
  auto cost = [&](bool of_source, std::uint32_t e) -> int {
    const int o = PerEdge ? edge_cost[e] : constant_cost;
    return of_source ? static_cast<int>(static_cast<unsigned>(o) + source_charge) : o;
  };

  // True when x holds a usable label (then its front); labels whose dwell
  // time has run out are dropped on the way.
  auto usable_front = [&](std::uint32_t x) {
    Vertex& v = vertex[x];
    if (v.front_cost == unreached) return false;
    if (!Expiring || time <= deadline_[x]) return true;
    LabelList& labels = lists_[x];
    while (!labels.empty()) {
      if (static_cast<long long>(time) - labels.front().first <= dwell_time[x]) break;
      labels.pop_front();
    }
    if (labels.empty()) {
      v.front_cost = unreached;
      return false;
    }
    v.front_time = labels.front().first;
    v.front_cost = labels.front().second;
    deadline_[x] = add_saturated(v.front_time, dwell_time[x]);
    return true;
  };
  // Cost of leaving x now from its front label: waiting is charged per
  // stored-time unit at the input's own vertices.
  auto leave_cost = [&](std::uint32_t x) {
    const Vertex& v = vertex[x];
    if (!c.minwait || x >= static_cast<std::uint32_t>(g.original_V)) return v.front_cost;
    int charge = 0;
    int total = 0;
    if (__builtin_mul_overflow(static_cast<long long>(time) - v.front_time, w.weights.c_waiting,
                               &charge) ||
        __builtin_add_overflow(v.front_cost, charge, &total) || total == unreached)
      walk_cost_overflow(w.criterion, "a walk's cost plus its waiting charge");
    return total;
  };

  // Phase A: leave the source. Of several edges to one vertex at this step
  // the cheapest decides, together with a usable label when `cheapest`.
  if (source_is_tail) {
    const std::uint32_t first = edge_begin[source_local];
    const std::uint32_t last = edge_begin[source_local + 1];
    for (std::uint32_t e = first; e < last; ++e) {
      const std::uint32_t j = head[e];
      const int o = cost(true, e);
      Local& h = local[j];
      if (h.cost == unreached) {
        int leave = o;
        if (c.cheapest && usable_front(vx[j])) {
          const int via_label = leave_cost(vx[j]);
          if (via_label < o) leave = via_label;
        }
        if (j < nt) set_dist(j, leave);
        push(leave, j);
        h.cost = o;
        nodes[n_nodes++] = j;
      } else {
        if (o < h.cost) h.cost = o;
        if (j < nt && o < h.dist) {
          set_dist(j, o);
          push(o, j);
        }
      }
    }
  }

  // Phase B: wake the step's other tails that hold a usable label. Their
  // state lies anywhere in memory; fetching ahead keeps several of those
  // loads in flight. When every stored label has run out there is nothing
  // to wake, and a step touches no vertex's state but the source's heads.
  auto wake = [&](std::uint32_t j) {
    const std::uint32_t x = vx[j];
    if (x == source_id || local[j].dist != unreached || !usable_front(x)) return;
    const int leave = leave_cost(x);
    if (direct) {
      const std::uint32_t last = edge_begin[j + 1];
      for (std::uint32_t e = edge_begin[j]; e < last; ++e) {
        int s = 0;
        if (!edge_sum_fits(leave, cost(false, e), s)) {
          overflow = true;
          continue;
        }
        Local& h = local[head[e]];
        if (s < h.cost) {
          if (h.cost == unreached) nodes[n_nodes++] = head[e];
          h.cost = s;
        }
      }
      return;
    }
    set_dist(j, leave);
    push(leave, j);
  };
  const bool live = time <= live_until_;
  if (Expiring && live && live_.size() * 16 < nt) {
    // Few vertices hold labels that may still be usable: look each up among
    // the step's tails (sorted by id) instead of reading every tail's state,
    // and forget those whose last label has run out. The order of the wakes
    // does not matter; their keys are sorted below.
    std::size_t kept = 0;
    for (std::size_t k = 0; k < live_.size(); ++k) {
      const std::uint32_t x = live_[k];
      if (time > last_deadline_[x]) {
        last_deadline_[x] = LLONG_MIN;
        continue;
      }
      live_[kept++] = x;
      const std::uint32_t* at = std::lower_bound(vx, vx + nt, x);
      if (at != vx + nt && *at == x) wake(static_cast<std::uint32_t>(at - vx));
    }
    live_.resize(kept);
  } else if (live) {
    for (std::uint32_t j = 0; j < nt; ++j) {
      if (j + prefetch_distance < nt) __builtin_prefetch(&vertex[vx[j + prefetch_distance]]);
      fetch_ahead();
      wake(j);
    }
  }

  // As in the queue's order, a waiting charge's overflow in phase B comes
  // before any edge sum's.
  if (overflow) walk_cost_overflow(w.criterion, "the sum of a walk's edge costs");

  // Phase C: label-setting expansion over the edges at this step.
  in_phase_c = true;
  bool source_improved = false;  // by a chain turn
  if (!source_expands) {
    // Any way to the least costs will do, as long as an overflow is raised
    // only where a sum of final costs overflows. A work list relaxes each
    // tail with a cost, and again whenever its cost falls; so each tail's
    // last relaxation is from its final cost. The source relaxes nothing
    // here: it spent its edges in phase A.
    level_.clear();
    for (const std::uint32_t i : touched_) {
      if (i == source_local) continue;
      local[i].improved = 0;
      level_.push_back(i);
    }
    bool overflowed = false;
    for (std::size_t next = 0; next < level_.size(); ++next) {
      const std::uint32_t i = level_[next];
      local[i].improved = -1;
      const int d = local[i].dist;
      const std::uint32_t last = edge_begin[i + 1];
      for (std::uint32_t e = edge_begin[i]; e < last; ++e) {
        int s = 0;
        if (!edge_sum_fits(d, cost(false, e), s)) {
          overflowed = true;
          continue;
        }
        const std::uint32_t j = head[e];
        Local& h = local[j];
        if (j < nt && s < h.dist) {
          set_dist(j, s);
          if (j != source_local && h.improved < 0) {
            h.improved = 0;
            level_.push_back(j);
          }
        }
        // Without a branch: whether an arrival is cheaper is no pattern a
        // predictor learns.
        const int before = h.cost;
        h.cost = std::min(before, s);
        nodes[n_nodes] = j;
        n_nodes += before == unreached ? 1 : 0;
      }
    }
    if (overflowed) {
      for (const std::uint32_t i : touched_) {
        if (i == source_local) continue;
        const std::uint32_t last = edge_begin[i + 1];
        for (std::uint32_t e = edge_begin[i]; e < last; ++e) {
          edge_sum(w.criterion, local[i].dist, cost(false, e));
        }
      }
    }
  } else {
    // Any order that gives each tail its turn at its final cost yields the
    // same costs. Tails that get the cost now being taken wait on a stack,
    // only dearer ones go into the heap, and the loop ends once no tail
    // waits: the heap's other keys are stale then.
    std::make_heap(initial_.begin(), initial_.end(), later);
    while (open > 0) {
      std::uint32_t i = 0;
      if (!level_.empty()) {
        i = level_.back();
        level_.pop_back();
      } else {
        if (initial_.empty()) break;
        std::pop_heap(initial_.begin(), initial_.end(), later);
        const std::uint64_t top = initial_.back();
        initial_.pop_back();
        i = static_cast<std::uint32_t>(top);
        if (cost_of(top) != local[i].dist || local[i].improved != 0) continue;
        level = local[i].dist;
      }
      local[i].improved = 1;
      --open;
      const bool of_source = vx[i] == source_id;
      if (of_source && !source_expands) continue;
      const int d = local[i].dist;
      const std::uint32_t last = edge_begin[i + 1];
      for (std::uint32_t e = edge_begin[i]; e < last; ++e) {
        const int s = edge_sum(w.criterion, d, cost(of_source, e));
        const std::uint32_t j = head[e];
        Local& h = local[j];
        if (j < nt && s < h.dist) {
          set_dist(j, s);
          if (j == source_local) source_improved = true;
          push(s, j);
        }
        if (s < h.cost) {
          if (h.cost == unreached) nodes[n_nodes++] = j;
          h.cost = s;
        }
      }
    }
    for (const std::uint32_t i : touched_) {
      if (chain[i] != 0 || local[i].dist == unreached) continue;
      const bool of_source = vx[i] == source_id;
      if (of_source && (!source_expands || !source_improved)) continue;
      const int d = local[i].dist;
      const std::uint32_t last = edge_begin[i + 1];
      for (std::uint32_t e = edge_begin[i]; e < last; ++e) {
        const int s = edge_sum(w.criterion, d, cost(of_source, e));
        Local& h = local[head[e]];
        if (s < h.cost) {
          if (h.cost == unreached) nodes[n_nodes++] = head[e];
          h.cost = s;
        }
      }
    }
  }

  // Phase D: settle the cheapest arrival of every vertex reached now.
  std::vector<long long>& f_time = w.f_time;
  std::uint64_t* reached = reached_.data();
  for (std::size_t k = 0; k < n_nodes; ++k) {
    if (k + prefetch_distance < n_nodes) __builtin_prefetch(&vertex[vx[nodes[k + prefetch_distance]]]);
    fetch_ahead();
    const Local& h = local[nodes[k]];
    const std::uint32_t x = vx[nodes[k]];
    Vertex& v = vertex[x];
    const int cst = h.cost;
    long long& opt = v.opt;
    opt = Value(w, opt, cst, time);
    const std::uint64_t bit = std::uint64_t{1} << (x % 64);
    if ((reached[x / 64] & bit) == 0) {
      reached[x / 64] |= bit;
      f_time[x] = time;
      settled_.push_back(x);
    }
    store_label<Expiring>(w, c, x, time, cst);
  }
  for (const std::uint32_t j : touched_) {
    local[j].dist = unreached;
    local[j].improved = -1;
  }
  for (std::uint32_t k = 0; k < n_nodes; ++k) local[nodes[k]].cost = unreached;
}


template <bool Expiring, bool PerEdge>
LabelSearch::Step LabelSearch::step_of(const Criterion& c) {
  if (c.cost == &fastest_function)
    return &LabelSearch::mod_dijkstra<Expiring, PerEdge, &fastest_function>;
  if (c.cost == &reverse_foremost_function)
    return &LabelSearch::mod_dijkstra<Expiring, PerEdge, &reverse_foremost_function>;
  if (c.cost == &min_hop_count_function)
    return &LabelSearch::mod_dijkstra<Expiring, PerEdge, &min_hop_count_function>;
  if (c.cost == &cheapest_function)
    return &LabelSearch::mod_dijkstra<Expiring, PerEdge, &cheapest_function>;
  if (c.cost == &min_waiting_time_function)
    return &LabelSearch::mod_dijkstra<Expiring, PerEdge, &min_waiting_time_function>;
  return &LabelSearch::mod_dijkstra<Expiring, PerEdge, &linear_combination_function>;
}

LabelSearch::Step LabelSearch::general_step_for(const Criterion& c, bool expiring, bool per_edge) {
  if (expiring) return per_edge ? step_of<true, true>(c) : step_of<true, false>(c);
  return per_edge ? step_of<false, true>(c) : step_of<false, false>(c);
}
