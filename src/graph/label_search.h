// The label-setting search (mod_dijkstra, one call per time step) over the
// step layout. It reproduces every value, reach record and error of the
// per-vertex-list search it replaced; the comments in label_search.cc say
// which rule of that search each step keeps.
#pragma once

#include <cstdint>
#include <tuple>
#include <vector>

#include "graph/label_list.h"
#include "graph/step_layout.h"

using Record = std::tuple<int, int, int>;

// How a criterion turns an edge into a cost, and its value into arr_time.
enum class CostKind { span, hops, weight, none, linear };
enum class ValueKind { fastest, reverse, hopcount, cheapest, minwait, linear };

struct LabelCriterion {
  const char* name = "";  // for error messages
  CostKind cost = CostKind::none;
  ValueKind value = ValueKind::cheapest;
  bool cheapest = false;  // phase A compares a source edge with a stored label
  bool minwait = false;   // waiting is charged when leaving an input vertex
  int c_foremost = 0, c_reverse = 0, c_fastest = 0, c_weight = 0, c_hopcount = 0,
      c_waiting = 0;
};

// What the search reads: the graph as read, never changed by a run.
struct LabelGraph {
  const StepLayout* steps = nullptr;
  const std::vector<int>* timestamps = nullptr;
  const std::vector<long long>* dwell_time = nullptr;
  int V = 0;
  int original_V = 0;
  int t_last = 0;
};

// What one run writes, indexed by vertex.
struct LabelResults {
  std::vector<long long>* arr_time = nullptr;
  std::vector<long long>* f_time = nullptr;
  std::vector<Record>* backtracking_opt = nullptr;
  std::vector<std::vector<Record>>* predecessor = nullptr;
};

// Throws the 32-bit cost overflow error of `criterion`.
[[noreturn]] void walk_cost_overflow(const char* criterion, const char* cause);

// One run's scratch state; reusable across runs, one per thread.
class LabelSearch {
 public:
  // The labels of vertex x after a run, front first (only the front when no
  // label can run out).
  std::vector<std::pair<int, int>> labels(int x) const;
  // Resets `out` for a run from `source` (outside the measured time).
  void prepare(const LabelGraph& g, const LabelCriterion& c, int source, LabelResults& out);
  // The search itself: every step from the source's first edge on.
  void run(const LabelGraph& g, const LabelCriterion& c, int source, bool backtracking,
           LabelResults& out);

 private:
  struct Local {
    int dist;       // cost of leaving at this step (distance)
    int cost;       // cheapest arrival at this step (reached_algo2's field 0)
    int from;       // its tail
    int from_time;  // the tail's leaving label (backtracking_tmp of the tail)
    // Where the arrival's tail had its turn in the step's cost order: before
    // the chain turn `gap`, and there at heap key `key` (all ones for the
    // chain turn itself; gap -1 for the source's own edges).
    int gap;
    // A tail that is no chain tail: the chain turn that gave it its cost
    // last, -1 when it had it before any.
    int improved;
    std::uint64_t key;
  };
  // Per-vertex state of a run, in one place so that waking or settling a
  // vertex costs one cache miss. The front label is the only one read: it
  // is the cheapest usable way to leave. When no label can run out, the
  // list's other labels never become the front (see store_label), so only
  // the front is kept; otherwise the whole list is kept in lists_, the
  // front is a copy and deadline_ says until when it is usable.
  struct Vertex {
    long long opt;   // arr_time
    int front_time;  // arrival step of the front label
    int front_cost;  // its cost; `unreached` when there is no label
  };
  using StepFunction = void (*)(LabelSearch*, const LabelGraph&, const LabelCriterion&,
                               std::size_t, int, bool, LabelResults&);
  template <bool Expiring, CostKind Cost>
  static void call_mod_dijkstra(LabelSearch* self, const LabelGraph& g, const LabelCriterion& c,
                                std::size_t step, int source, bool backtracking,
                                LabelResults& out);
  template <bool Expiring>
  static StepFunction step_function_for(CostKind cost);
  StepFunction step_function(CostKind cost) const;
  template <bool Expiring, CostKind Cost>
  void mod_dijkstra(const LabelGraph& g, const LabelCriterion& c, std::size_t step, int source,
                    bool backtracking, LabelResults& out);

  template <bool Expiring>
  void store_label(const LabelGraph& g, const LabelCriterion& c, std::uint32_t x, int time,
                   int cost);

  // Reach records of settled vertices, in settling order, appended to
  // their vertices' lists in batches (flush_records): per vertex the order
  // stays the settling order.
  struct Logged {
    std::uint32_t x;
    Record record;
  };
  static constexpr std::size_t log_flush_size = 1 << 16;
  std::vector<Logged> log_;
  void flush_records(LabelResults& out);

  std::vector<Vertex> vertex_;
  std::vector<long long> deadline_;
  std::vector<LabelList> lists_;
  // One bit per vertex: f_time is set (first reached, or the source).
  std::vector<std::uint64_t> reached_;
  bool expiring_ = false;

  std::vector<Local> local_;
  std::vector<int> tmp_;              // backtracking_tmp per local vertex
  std::vector<std::uint64_t> initial_;  // (cost, local tail) keys of phases A and B
  std::vector<std::uint64_t> heap_;     // and of phase C
  std::vector<std::uint64_t> sort_buffer_;
  std::vector<std::uint64_t> turns_;  // keys of the chain tails' turns, in order
  std::vector<std::uint32_t> nodes_;  // local vertices reached at this step
  // The source's steps as a tail and its local index there.
  std::vector<std::uint32_t> source_steps_;
  std::vector<std::uint32_t> source_local_;
  std::size_t source_at_ = 0;       // next entry of source_steps_
  std::uint32_t source_last_ = 0;   // the source's last step as a tail
  long long live_until_ = 0;        // no stored label is usable after this time
};
