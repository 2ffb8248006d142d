// Reach record: the vertex was reached at step `time` over an edge from
// vertex `from`, which had itself been reached at step `from_time` (the
// arrival of the label it left from). A walk is rebuilt by following
// (from, from_time) back to the source. Three ints, as the tuple it
// replaced: the record store's groups and the walk rebuild's cache lines
// are sized by it. (The frozen reference label search of the tests keeps
// a cost in `time` for its per-vertex arrival of a step.)
#pragma once

struct Record {
  int time = 0;
  int from = 0;
  int from_time = 0;

  constexpr Record() = default;
  constexpr Record(int at, int from_vertex, int from_at) : time(at), from(from_vertex), from_time(from_at) {}
};
static_assert(sizeof(Record) == 3 * sizeof(int), "records are packed three ints");

constexpr bool operator==(const Record& a, const Record& b) {
  return a.time == b.time && a.from == b.from && a.from_time == b.from_time;
}
constexpr bool operator!=(const Record& a, const Record& b) { return !(a == b); }
