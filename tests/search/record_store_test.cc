// The per-run record store: each vertex's records in append order over any
// number of flushes, at the edges of its vertex buckets and of the groups
// it writes a bucket in, and a cleared store that keeps no record of an
// earlier run, flushed or not.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "search/record_store.h"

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

// Runs of random appends, checked against plain lists. Records go mostly
// to vertices at the edges of buckets (the store makes about 512 of them,
// each a power of two wide) and to one vertex with far more records than
// the rest, so that its bucket fills many whole groups of lines.
struct RunsCase {
  const char* name;
  std::size_t V;
  std::uint32_t room;      // room of each vertex but the busy one
  std::uint32_t busy;      // the busy vertex's room
  int records;             // appends tried per run
  int flush_every;         // flushes within a run this often (0: once at the end)
  bool shared;             // the layout comes from offsets() (as workspaces share it)
  std::vector<int> runs;   // per run: 1 flushed and read, 0 empty, -1 left unflushed and cleared
};

void PrintTo(const RunsCase& c, std::ostream* os) { *os << c.name; }

class RecordStoreRuns : public ::testing::TestWithParam<RunsCase> {};

TEST_P(RecordStoreRuns, EachVertexReadsItsRecordsInAppendOrder) {
  const RunsCase& c = GetParam();
  std::mt19937 rng(static_cast<std::uint32_t>(c.V * 31 + c.records));
  std::vector<std::uint32_t> capacity(c.V, c.room);
  const std::size_t busy = c.V / 3;
  if (c.V > 0) capacity[busy] = c.busy;
  // Some vertices without room, the first of a bucket among them.
  for (std::size_t v = 0; v < c.V; v += 7) capacity[v] = (v % 2 == 0 && v != busy) ? 0 : capacity[v];
  const std::vector<std::uint32_t> offsets = RecordStore::offsets(capacity);
  RecordStore store;
  if (c.shared)
    store.share_layout(offsets);
  else
    store.lay_out(capacity);
  ASSERT_EQ(store.size(), c.V);
  for (std::size_t v = 0; v < c.V; ++v) ASSERT_EQ(store.capacity(v), capacity[v]) << c.name << ": " << v;
  // Vertices next to each possible bucket edge.
  std::vector<std::uint32_t> edges;
  for (std::size_t width = 1; width <= c.V; width *= 2)
    for (std::size_t e = width; e < c.V && edges.size() < 4000; e += width) {
      edges.push_back(static_cast<std::uint32_t>(e - 1));
      edges.push_back(static_cast<std::uint32_t>(e));
    }
  int run_number = 0;
  for (const int kind : c.runs) {
    const std::string where = std::string(c.name) + " run " + std::to_string(run_number++);
    store.clear();
    Lists expected(c.V);
    const int records = kind == 0 || c.V == 0 ? 0 : c.records;
    for (int k = 0; k < records; ++k) {
      std::uint32_t v = 0;
      switch (rng() % 4) {
        case 0: v = static_cast<std::uint32_t>(busy); break;
        case 1: v = edges.empty() ? 0 : edges[rng() % edges.size()]; break;
        default: v = static_cast<std::uint32_t>(rng() % c.V);
      }
      if (expected[v].size() == capacity[v]) continue;
      const Record r(k, static_cast<int>(rng() % 1000), run_number);
      store.append(v, r);
      expected[v].push_back(r);
      if (c.flush_every > 0 && k % c.flush_every == c.flush_every - 1) store.flush();
    }
    if (kind < 0) continue;  // cleared by the next run unread
    store.flush();
    expect_same(store, expected, where);
    store.flush();  // nothing new: the same records
    expect_same(store, expected, where + " flushed again");
  }
  store.clear();
  expect_same(store, Lists(c.V), std::string(c.name) + " cleared");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordStoreRuns,
    ::testing::Values(
        // No vertices, and vertices but runs without records.
        RunsCase{"NoVertices", 0, 3, 3, 100, 0, false, {1, 0, 1}},
        RunsCase{"EmptyRuns", 2000, 3, 3, 0, 0, false, {0, 0, 1}},
        // Fewer vertices than buckets: a bucket per vertex.
        RunsCase{"BucketPerVertex", 300, 5, 4000, 3000, 0, false, {1, 1}},
        // Buckets several vertices wide, one busy vertex filling many groups.
        RunsCase{"BusyVertex", 5000, 4, 20000, 40000, 0, false, {1, 1, 1}},
        RunsCase{"BusyVertexShared", 5000, 4, 20000, 40000, 0, true, {1, 1}},
        // Flushes within a run, at and off the group size, then more appends.
        RunsCase{"FlushEvery32", 3000, 6, 3000, 20000, 32, false, {1, 1}},
        RunsCase{"FlushEvery45", 3000, 6, 3000, 20000, 45, false, {1, 1}},
        RunsCase{"FlushEvery3", 1100, 2, 600, 3000, 3, true, {1}},
        // A run left unflushed, one flushed midway left unread, then read runs.
        RunsCase{"UnflushedRunsCleared", 4000, 3, 5000, 15000, 0, false, {-1, 1, -1, 0, 1}},
        RunsCase{"HalfFlushedRunCleared", 4000, 3, 5000, 15000, 1000, false, {-1, 1}},
        // Wide buckets, with most vertices without records.
        RunsCase{"WideBuckets", 200000, 1, 3000, 20000, 0, false, {1, -1, 1}},
        // A few records in most buckets (sorted and cleared by their records
        // alone) beside the busy vertex's full one; also flushed midway, so
        // that a bucket sorted that way takes more records and is sorted
        // again over all its vertices.
        RunsCase{"FewRecordsPerBucket", 200000, 2, 3000, 600, 0, false, {1, 1, -1, 1}},
        RunsCase{"FewRecordsFlushedMidway", 200000, 2, 3000, 600, 150, true, {1, -1, 1}}),
    [](const ::testing::TestParamInfo<RunsCase>& info) { return info.param.name; });

}  // namespace
