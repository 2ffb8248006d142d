// The reach records of one run, for every vertex. Each vertex has room for
// the most records a search can make for it (most_records in graph.h); the
// rooms of a range of vertices side by side make a bucket. A search appends
// each record at the end of its vertex's bucket, a few hundred sequential
// streams where a write into the vertex's own room would miss the cache
// nearly every time; each bucket gathers its records in whole cache lines
// that go to memory without being read first. flush() then sorts each
// bucket by vertex, within the cache, so that a vertex's records lie
// together in the order they were appended. Nothing is allocated while a
// search runs.
//
// The arrays are mapped, not filled: a page costs memory only once a record
// is written into it, and a bucket's records fill its room from the start.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "search/record.h"

class RecordStore {
 public:
  // One vertex's records, in the order they were appended; usable like a
  // read-only vector.
  class Records {
   public:
    using value_type = Record;
    using iterator = const Record*;
    using const_iterator = const Record*;
    Records(const Record* first, std::size_t n) : first_(first), n_(n) {}
    std::size_t size() const { return n_; }
    bool empty() const { return n_ == 0; }
    const Record& operator[](std::size_t i) const { return first_[i]; }
    const Record* begin() const { return first_; }
    const Record* end() const { return first_ + n_; }

   private:
    const Record* first_;
    std::size_t n_;
  };

  RecordStore() = default;
  ~RecordStore() { release(); }
  RecordStore(const RecordStore&) = delete;
  RecordStore& operator=(const RecordStore&) = delete;

  // Where each vertex's room begins for these capacities, and one past the
  // last.
  static std::vector<std::uint32_t> offsets(const std::vector<std::uint32_t>& capacity);
  // Room for capacity[v] records of every vertex v, all empty.
  void lay_out(const std::vector<std::uint32_t>& capacity);
  // The same from offsets(capacity), which the store reads in place: they
  // must outlive it (workspaces share the graph's).
  void share_layout(const std::vector<std::uint32_t>& offsets);
  // Exactly these records, each vertex's room as large as its list (for
  // records made by hand).
  void assign(const std::vector<std::vector<Record>>& lists);
  // Every vertex without records; writes only what the buckets with
  // records (flushed or not) used.
  void clear();

  // Appends r to v's records; v must have room (the searches make no more
  // records than most_records allows). Readers see it only after flush().
  void append(std::uint32_t v, const Record& r) {
    const std::size_t b = v >> shift_;
    const std::uint32_t at = next_[b]++;
    assert(at < base_[b + 1]);
    Stage& s = stage_[b];
    const std::uint32_t k = at % group;
    new (s.records + k) Record(r);
    s.low[k] = static_cast<std::uint16_t>(v & low_mask_);
    if (k == group - 1) write_group(s, at + 1 - group);
  }
  void push(std::uint32_t v, const Record& r) { append(v, r); }  // the same
  // Sorts what was appended since the last flush() in with the records
  // before it. A run appends, flushes once, and only then is read.
  void flush();

  std::size_t size() const { return V_; }
  // Fetches where v's records lie, ahead of a v's operator[] that would wait
  // for it.
  void prefetch(std::size_t v) const { __builtin_prefetch(&span_[v]); }
  Records operator[](std::size_t v) const {
    assert(next_[v >> shift_] == sorted_[v >> shift_]);
    return Records(records_ + span_[v].first, span_[v].n);
  }
  // The records of one vertex after the other.
  class const_iterator {
   public:
    const_iterator(const RecordStore* store, std::size_t v) : store_(store), v_(v) {}
    Records operator*() const { return (*store_)[v_]; }
    const_iterator& operator++() {
      ++v_;
      return *this;
    }
    bool operator!=(const const_iterator& o) const { return v_ != o.v_; }
    bool operator==(const const_iterator& o) const { return v_ == o.v_; }

   private:
    const RecordStore* store_;
    std::size_t v_;
  };
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, size()); }
  // v's room.
  std::size_t capacity(std::size_t v) const { return begin_[v + 1] - begin_[v]; }

 private:
  // A bucket's latest records wait in its stage until a group of them
  // fills whole cache lines of records_ and low_, which are then written
  // past the cache: a plain store into a line not in the cache would read
  // it from memory first. Groups start at multiples of group, line aligned.
  static constexpr std::uint32_t group = 32;
  struct alignas(64) Stage {
    Record records[group];
    std::uint16_t low[group];
  };
  // Where a vertex's records lie once flushed.
  struct Span {
    std::uint32_t first;
    std::uint32_t n;
  };
  // About this many buckets: their ends stay in the cache while a search
  // appends, and a bucket's vertices fit the sort's counts in the cache.
  // Where there are many vertices, their own state competes for the cache
  // as well: fewer stages leave it more room (measured faster although the
  // sort's buckets grow). A graph of fewer than 512 vertices keeps one
  // vertex per bucket.
  static constexpr std::size_t buckets_wanted = 128;
  static constexpr std::size_t small_graph = 512;
  static constexpr unsigned widest_shift = 16;  // low_ holds a vertex within its bucket

  void release();
  void start(std::size_t V);
  void touch_first_pages();
  void sort_bucket(std::size_t b);
  void sort_sparse_bucket(std::size_t b);
  // A bucket is sorted without going over its vertices when it has fewer
  // records than one per sparse_ratio vertices.
  static constexpr std::size_t sparse_ratio = 16;
  void write_group(const Stage& s, std::uint32_t first);
  std::size_t first_vertex(std::size_t b) const { return b << shift_; }
  std::size_t end_vertex(std::size_t b) const {
    const std::size_t e = (b + 1) << shift_;
    return e < V_ ? e : V_;
  }

  const std::uint32_t* begin_ = nullptr;  // first record of each vertex's room, one past the last
  std::vector<std::uint32_t> own_begin_;  // begin_'s values unless shared
  std::size_t V_ = 0;
  unsigned shift_ = 0;                    // a bucket is 2^shift_ vertices wide
  std::uint32_t low_mask_ = 0;
  // Per bucket: where its room begins (a record index, a multiple of
  // group; one more past the last bucket), where the next record goes, and
  // next as of the last flush().
  std::vector<std::uint32_t> base_;
  std::vector<std::uint32_t> next_;
  std::vector<std::uint32_t> sorted_;
  std::vector<Stage> stage_;
  std::vector<std::uint32_t> cursor_;  // the sort's next place per vertex of a bucket

  // Mapped arrays: per vertex, its span (all zero until its bucket has
  // records: a store without room costs no memory); per record of room,
  // the record and its vertex within its bucket (until sorted); and the
  // sort's copy of one bucket (room for the largest).
  Span* span_ = nullptr;
  Record* records_ = nullptr;
  std::uint16_t* low_ = nullptr;
  Record* scratch_ = nullptr;
  std::size_t room_ = 0;          // records_ and low_ entries
  std::size_t scratch_room_ = 0;  // scratch_ entries
};

bool operator==(const RecordStore::Records& a, const RecordStore::Records& b);
bool operator==(const RecordStore::Records& a, const std::vector<Record>& b);
inline bool operator!=(const RecordStore::Records& a, const std::vector<Record>& b) {
  return !(a == b);
}
// Same vertices with the same records.
bool operator==(const RecordStore& a, const RecordStore& b);
inline bool operator!=(const RecordStore& a, const RecordStore& b) { return !(a == b); }
