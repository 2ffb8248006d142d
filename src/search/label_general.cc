// The general step without walk records: labels that can run out, the
// linear combination, dwell bounds; the four phases with a (cost, vertex id)
// heap in phase C. Only the values count here, not which of several equal
// arrivals a vertex keeps.
#include "search/label_setting.h"

#include "search/label_chain_heap.h"
#include "search/label_steps.h"

using namespace label_detail;

// Phases A to D in order: A, B and D are StepContext's, phase C the work
// list or, at the source's last step, the chain heap (label_chain_heap.h).
template <bool Expiring, bool PerEdge, Fold F>
void GeneralStep::step(LabelSearch& search, Workspace& w, const Criterion& c, std::size_t step,
                       int source) {
  // A fold of every arrival keeps its values beside the fronts.
  LabelSearch::StepContext<Expiring, PerEdge, F, FoldTraits<F>::every_arrival> st(
      search, locals_, w, c, step, source);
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

  // At the source's last step phase C is the chain heap's; its keys come
  // from phases A and B, elsewhere the work list needs none.
  struct Access {
    decltype(st)& step;
    int& dist(std::uint32_t j) const { return step.local[j].dist; }
    int& arrival(std::uint32_t j) const { return step.local[j].cost; }
    int& mark(std::uint32_t j) const { return step.local[j].improved; }
    void set_dist(std::uint32_t j, int d) const { step.set_dist(j, d); }
  };
  ChainHeap<Access> heap(heap_, Access{st}, st.view, source_expands);
  auto push = [&](int d, std::uint32_t j) { heap.push(d, j); };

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
  if (!source_expands) {
    // Any way to the least costs will do, as long as an overflow is raised
    // only where a sum of final costs overflows. A work list relaxes each
    // tail with a cost, and again whenever its cost falls; so each tail's
    // last relaxation is from its final cost. The source relaxes nothing
    // here: it spent its edges in phase A.
    work_.clear();
    for (const std::uint32_t i : locals_.touched) {
      if (i == source_local) continue;
      local[i].improved = 0;
      work_.push_back(i);
    }
    bool overflowed = false;
    for (std::size_t next = 0; next < work_.size(); ++next) {
      const std::uint32_t i = work_[next];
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
            work_.push_back(j);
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
    heap.run(w.criterion, st.source_id, source_local, locals_.touched, cost, nodes, st.n_nodes);
  }

  st.template settle<false>();
  st.finish_step();
}

struct GeneralStep::Kind {
  template <bool Expiring, bool PerEdge, Fold F>
  static Step of() {
    return [](LabelSearch& s, Workspace& w, const Criterion& c, std::size_t step, int source) {
      s.general_.step<Expiring, PerEdge, F>(s, w, c, step, source);
    };
  }
};

GeneralStep::Step GeneralStep::step_for(const Criterion& c, bool expiring, bool per_edge) {
  return LabelSearch::instance_for<Kind>(c, expiring, per_edge);
}

void GeneralStep::size_for(std::size_t max_vertices) { locals_.size_for(max_vertices, unreached); }
