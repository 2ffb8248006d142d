// The per-run record store: each vertex's records in append order whether
// written directly or through the log, and a cleared store that keeps no
// record of an earlier run, at the edges of its groups of slots too.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "graph/record_store.h"

namespace {

using Lists = std::vector<std::vector<Record>>;

void expect_same(const RecordStore& store, const Lists& expected, const std::string& where) {
  ASSERT_EQ(store.size(), expected.size()) << where;
  for (std::size_t v = 0; v < expected.size(); ++v) {
    EXPECT_TRUE(store[v] == expected[v]) << where << ": vertex " << v;
    EXPECT_LE(store[v].size(), store.capacity(v)) << where << ": vertex " << v;
  }
}

TEST(RecordStore, AppendKeepsEachVertexsOrderOverManyFlushes) {
  std::mt19937 rng(11);
  const std::size_t V = 37;
  std::vector<std::uint32_t> capacity(V);
  for (std::uint32_t& c : capacity) c = static_cast<std::uint32_t>(rng() % 4000);
  capacity[5] = 0;  // a vertex without room is never written
  RecordStore store;
  store.lay_out(capacity);
  for (int run = 0; run < 2; ++run) {
    store.clear();
    Lists expected(V);
    // More records than the log holds, so that it is flushed midway.
    for (int k = 0; k < 60000; ++k) {
      const std::uint32_t v = static_cast<std::uint32_t>(rng() % V);
      if (expected[v].size() == capacity[v]) continue;
      const Record r(k, static_cast<int>(rng() % 100), -k);
      expected[v].push_back(r);
      if (k % 7 == 0) {
        store.flush();  // direct writes between logged ones keep the order
        store.push(v, r);
      } else {
        store.append(v, r);
      }
    }
    store.flush();
    expect_same(store, expected, "run " + std::to_string(run));
  }
}

struct ClearCase {
  const char* name;
  std::size_t V;
  std::vector<std::uint32_t> before;  // vertices with records in the first run
  std::vector<std::uint32_t> after;   // and in the next one
};

void PrintTo(const ClearCase& c, std::ostream* os) { *os << c.name; }

class RecordStoreClear : public ::testing::TestWithParam<ClearCase> {};

TEST_P(RecordStoreClear, LeavesNoRecordOfTheEarlierRun) {
  const ClearCase& c = GetParam();
  RecordStore store;
  store.lay_out(std::vector<std::uint32_t>(c.V, 3));
  Lists expected(c.V);
  for (const std::vector<std::uint32_t>* run : {&c.before, &c.after}) {
    store.clear();
    expected.assign(c.V, {});
    for (const std::uint32_t v : *run) {
      for (int k = 0; k < 3; ++k) {
        const Record r(k, static_cast<int>(v), run == &c.before ? 1 : 2);
        store.append(v, r);
        expected[v].push_back(r);
      }
    }
    store.flush();
    expect_same(store, expected, c.name);
  }
  store.clear();
  expect_same(store, Lists(c.V), std::string(c.name) + " cleared");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordStoreClear,
    ::testing::Values(ClearCase{"OneVertex", 1, {0}, {}},
                      ClearCase{"FirstAndLast", 21, {0, 20}, {1, 19}},
                      ClearCase{"AcrossGroupEdges", 24, {7, 8, 15, 16}, {6, 9, 23}},
                      ClearCase{"EveryVertexThenOne", 17, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,
                                                           13, 14, 15, 16},
                                {16}},
                      ClearCase{"ManyGroups", 1500, {0, 511, 512, 1023, 1024, 1499}, {513, 1498}}),
    [](const ::testing::TestParamInfo<ClearCase>& info) { return info.param.name; });

}  // namespace
