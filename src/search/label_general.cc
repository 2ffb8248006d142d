// The general step without walk records: labels that can run out, the
// linear combination, dwell bounds; the four phases with a (cost, vertex id)
// heap in phase C. Only the values count here, not which of several equal
// arrivals a vertex keeps.
#include "search/label_setting.h"

#include "search/label_steps.h"

using namespace label_detail;

// One function, phases A to D in order: see "Long steps" in label_steps.h.
template <bool Expiring, bool PerEdge, Fold F>
void LabelSearch::general_step(Workspace& w, const Criterion& c, std::size_t step, int source) {
  // A fold of every arrival keeps its values beside the fronts.
  StepContext<Expiring, PerEdge, F, FoldTraits<F>::every_arrival> st(*this, w, c, step, source);
  const std::uint32_t* const vx = st.vx;
  const std::uint32_t nt = st.nt;
  const std::uint32_t* const edge_begin = st.edge_begin;
  const std::uint32_t* const head = st.head;
  const std::uint8_t* const chain = st.chain;
  const std::uint32_t source_local = st.source_local;
  const bool source_expands = st.source_expands;
  Local* const local = st.local;
  std::uint32_t* const nodes = st.nodes;
  auto cost = [&](bool of_source, std::uint32_t e) { return st.cost(of_source, e); };
  auto set_dist = [&](std::uint32_t j, int d) { st.set_dist(j, d); };

  // At the source's last step the keys of phases A and B are made a heap at
  // once in phase C, which pushes its own into the same heap. Only chain
  // tails go into it: the others change no tail's cost when their turn
  // comes, so they relax afterwards (see below).
  const std::greater<std::uint64_t> later;
  bool in_phase_c = false;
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

  // Only the costs count, not which of equal arrivals a vertex keeps. So a
  // step where no tail has an edge to a tail (and the source is none of its
  // tails) needs no queue: no tail's leaving cost can change after it is
  // woken, so each woken tail relaxes its edges at once.
  // So does every strict step: no arrival leaves at its own step.
  const bool direct = st.strict || (!st.source_is_tail && !any_chain(chain, nt));

  st.template relax_source<false>(push);

  auto relax_direct = [&](std::uint32_t j, std::uint32_t, int leave) {
    st.relax_edges(j, leave, [&](std::uint32_t y, int s) {
      Local& h = local[y];
      if (s < h.cost) {
        if (h.cost == unreached) nodes[st.n_nodes++] = y;
        h.cost = s;
      }
    });
  };
  st.wake_tails([&](std::uint32_t j) __attribute__((always_inline)) {
    st.template wake<false>(j, direct, push, relax_direct);
  });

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
        nodes[st.n_nodes] = j;
        st.n_nodes += before == unreached ? 1 : 0;
      }
    }
    if (overflowed) st.replay_overflow();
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
      const bool of_source = vx[i] == st.source_id;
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
          if (h.cost == unreached) nodes[st.n_nodes++] = j;
          h.cost = s;
        }
      }
    }
    for (const std::uint32_t i : touched_) {
      if (chain[i] != 0 || local[i].dist == unreached) continue;
      const bool of_source = vx[i] == st.source_id;
      if (of_source && (!source_expands || !source_improved)) continue;
      const int d = local[i].dist;
      const std::uint32_t last = edge_begin[i + 1];
      for (std::uint32_t e = edge_begin[i]; e < last; ++e) {
        const int s = edge_sum(w.criterion, d, cost(of_source, e));
        Local& h = local[head[e]];
        if (s < h.cost) {
          if (h.cost == unreached) nodes[st.n_nodes++] = head[e];
          h.cost = s;
        }
      }
    }
  }

  st.template settle<false>();
  st.finish_step();
}

struct LabelSearch::GeneralKind {
  template <bool Expiring, bool PerEdge, Fold F>
  static Step of() {
    return &LabelSearch::general_step<Expiring, PerEdge, F>;
  }
};

LabelSearch::Step LabelSearch::general_step_for(const Criterion& c, bool expiring, bool per_edge) {
  return instance_for<GeneralKind>(c, expiring, per_edge);
}
