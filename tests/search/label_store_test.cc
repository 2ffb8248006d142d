// The flat label store of bounded searches, on its own: labels that run out
// exactly at their bound, many labels at one vertex (rings that grow and
// wrap), rings handed on between vertices and runs, and the live list,
// against a model that keeps each vertex's labels in a deque as the
// per-vertex lists did.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <deque>
#include <random>
#include <utility>
#include <vector>

#include "graph/graph.h"
#include "search/label_store.h"

namespace {

using Labels = std::vector<std::pair<int, int>>;
constexpr int unreached = 2147483647;

struct Slot {
  int front_time = 0;
  int front_cost = unreached;
};

Graph bounds_graph(std::vector<long long> dwell, int input_vertices) {
  Graph g;
  g.V = static_cast<int>(dwell.size());
  g.original_V = input_vertices;
  g.dwell_time = std::move(dwell);
  return g;
}

// As the steps ask: whether x holds a usable label at `time`, dropping the
// ones run out.
bool usable(LabelStore& store, std::uint32_t x, int time, Slot& v) {
  if (v.front_cost == unreached) return false;
  if (store.front_lasts(x, time, v) || store.renew_front(x, time, v)) return true;
  v.front_cost = unreached;
  return false;
}

// The labels of one vertex as the per-vertex lists kept them.
struct Model {
  std::deque<std::pair<int, int>> labels;
  template <class NoCheaper>
  void store(int time, int cost, NoCheaper no_cheaper) {
    while (!labels.empty() && no_cheaper(labels.back().first, labels.back().second))
      labels.pop_back();
    labels.push_back({time, cost});
  }
  bool usable(int time, long long dwell) {
    while (!labels.empty() && static_cast<long long>(time) - labels.front().first > dwell)
      labels.pop_front();
    return !labels.empty();
  }
  Labels all() const { return Labels(labels.begin(), labels.end()); }
};

struct BoundCase {
  const char* name;
  long long dwell;
  int last_usable;         // the last time a label stored at 5 is usable; INT_MIN: never
  long long runs_out;      // what store() says of its last time
};

void PrintTo(const BoundCase& c, std::ostream* os) { *os << c.name; }

class RunsOut : public ::testing::TestWithParam<BoundCase> {};

TEST_P(RunsOut, ExactlyAtTheBound) {
  const BoundCase& c = GetParam();
  const Graph g = bounds_graph({c.dwell, c.dwell}, 2);
  LabelStore store;
  store.reset(g);
  Slot v;
  EXPECT_EQ(store.store(1, 5, 7, [](int, int) { return true; }, v), c.runs_out);
  EXPECT_EQ(v.front_time, 5);
  EXPECT_EQ(v.front_cost, 7);
  if (c.last_usable == INT_MIN) {
    EXPECT_FALSE(usable(store, 1, 5, v));
    EXPECT_EQ(store.labels(1), Labels{});
    return;
  }
  EXPECT_TRUE(usable(store, 1, c.last_usable, v));
  EXPECT_EQ(store.labels(1), (Labels{{5, 7}}));
  if (c.last_usable == INT_MAX) return;
  EXPECT_FALSE(usable(store, 1, c.last_usable + 1, v));
  EXPECT_EQ(v.front_cost, unreached);
  EXPECT_EQ(store.labels(1), Labels{});
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, RunsOut,
    ::testing::Values(BoundCase{"zero", 0, 5, 5}, BoundCase{"three", 3, 8, 8},
                      BoundCase{"negative", -1, INT_MIN, 4},
                      BoundCase{"unbounded", 2147483647, INT_MAX, 2147483652LL},
                      BoundCase{"beyond_64_bits", LLONG_MAX, INT_MAX, LLONG_MAX},
                      BoundCase{"far_below_zero", LLONG_MIN, INT_MIN, LLONG_MIN + 5}),
    [](const ::testing::TestParamInfo<BoundCase>& i) { return std::string(i.param.name); });

// The bound of each vertex is its own, whether the input's vertices share
// one (and the added ones another) or not.
TEST(LabelStore, EachVertexRunsOutAtItsOwnBound) {
  for (const std::vector<long long>& dwell :
       {std::vector<long long>{2, 2, 2, 9}, std::vector<long long>{2, 5, 2, 9}, std::vector<long long>{4, 4, 4, 4}}) {
    const Graph g = bounds_graph(dwell, 3);
    LabelStore store;
    store.reset(g);
    for (std::uint32_t x = 0; x < 4; ++x) {
      Slot v;
      store.store(x, 10, 1, [](int, int) { return true; }, v);
      const int last = 10 + static_cast<int>(dwell[x]);
      EXPECT_TRUE(store.front_lasts(x, last, v)) << "vertex " << x;
      EXPECT_FALSE(store.front_lasts(x, last + 1, v)) << "vertex " << x;
    }
  }
}

// Random stores and expiries at a few vertices, with bounds long enough
// that some hold hundreds of labels, over several runs of one store: the
// labels, and the front copy, are the model's throughout.
TEST(LabelStore, ManyLabelsAtOneVertexAndReuseAcrossRuns) {
  std::mt19937 rng(24u);
  auto draw = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  LabelStore store;
  std::size_t most = 0;  // labels at one vertex at once
  for (int run = 0; run < 40; ++run) {
    const int V = draw(1, 6);
    std::vector<long long> dwell(static_cast<std::size_t>(V));
    for (long long& d : dwell) d = draw(0, 3) == 0 ? draw(0, 3) : draw(50, 2000);
    const Graph g = bounds_graph(dwell, V);
    store.reset(g);
    std::vector<Model> model(static_cast<std::size_t>(V));
    std::vector<Slot> slot(static_cast<std::size_t>(V));
    const bool waiting = run % 3 == 0;
    int time = draw(0, 5);
    int rising = 0;
    for (int op = 0; op < 3000; ++op) {
      time += draw(0, 3) == 0 ? draw(0, 40) : 0;
      const std::uint32_t x = static_cast<std::uint32_t>(draw(0, V - 1));
      Slot& v = slot[x];
      Model& m = model[x];
      // The steps wake a tail only now and then, but store at every arrival,
      // expired front or not.
      if (draw(0, 1) == 0) {
        const bool usable_now = usable(store, x, time, v);
        ASSERT_EQ(usable_now, m.usable(time, dwell[x])) << "run " << run << " op " << op;
        ASSERT_EQ(store.labels(x), m.all()) << "run " << run << " op " << op;
        if (usable_now) {
          ASSERT_EQ(v.front_time, m.labels.front().first);
          ASSERT_EQ(v.front_cost, m.labels.front().second);
        }
      }
      if (draw(0, 2) == 0) continue;
      // Mostly rising costs, so that labels pile up; now and then one that
      // removes several from the back.
      rising += draw(0, 5);
      const int cost = draw(0, 19) == 0 ? draw(0, rising) : rising;
      auto no_cheaper = [&](int a, int k) {
        if (waiting) return k + (static_cast<long long>(time) - a) * 2 >= cost;
        return k >= cost;
      };
      store.store(x, time, cost, no_cheaper, v);
      m.store(time, cost, no_cheaper);
      ASSERT_EQ(store.labels(x), m.all()) << "run " << run << " op " << op;
      ASSERT_EQ(v.front_time, m.labels.front().first);
      ASSERT_EQ(v.front_cost, m.labels.front().second);
      most = std::max(most, m.labels.size());
    }
  }
  EXPECT_GE(most, 100u) << "the rings should have grown several times";
}

// The live list: a vertex whose newest label has run out is forgotten, one
// stored again is listed again, each once.
TEST(LabelStore, LiveVerticesAreListedOnceUntilTheirLastLabelRunsOut) {
  const Graph g = bounds_graph({3, 3, 3, 3}, 4);
  LabelStore store;
  store.reset(g);
  Slot v1, v2;
  auto always = [](int, int) { return true; };
  store.store(1, 0, 1, always, v1);
  store.store(2, 2, 1, always, v2);
  store.store(2, 5, 0, always, v2);
  auto visited = [&](int time) {
    std::vector<std::uint32_t> out;
    store.for_each_live(time, [&](std::uint32_t x) { out.push_back(x); });
    return out;
  };
  EXPECT_EQ(store.live_count(), 2u);
  EXPECT_EQ(visited(3), (std::vector<std::uint32_t>{1, 2}));
  EXPECT_EQ(visited(4), (std::vector<std::uint32_t>{2}));
  EXPECT_EQ(visited(8), (std::vector<std::uint32_t>{2}));
  store.store(1, 8, 4, always, v1);
  EXPECT_EQ(visited(8), (std::vector<std::uint32_t>{2, 1}));
  EXPECT_EQ(visited(9), (std::vector<std::uint32_t>{1}));
  store.reset(g);
  EXPECT_EQ(store.live_count(), 0u);
  EXPECT_EQ(store.labels(1), Labels{});
}

}  // namespace
