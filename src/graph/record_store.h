// The reach records of one run, for every vertex, in one flat array: each
// vertex owns a segment sized for the most records a search can make for
// it (most_records in graph.h), and a count of those made in this run. No
// vertex's records ever move, and nothing is allocated while a search runs.
//
// The array is mapped, not filled: a page costs memory only once a record
// is written into it, so runs that reach little stay small.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "graph/record.h"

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

  // Where each segment begins for these capacities, and one past the last.
  static std::vector<std::uint32_t> offsets(const std::vector<std::uint32_t>& capacity);
  // Segments for capacity[v] records of every vertex v, all empty.
  void lay_out(const std::vector<std::uint32_t>& capacity);
  // The same from offsets(capacity), which the store reads in place: they
  // must outlive it (workspaces share the graph's).
  void share_layout(const std::vector<std::uint32_t>& offsets);
  // Exactly these records, each vertex's segment as long as its list (for
  // records made by hand).
  void assign(const std::vector<std::vector<Record>>& lists);
  // Every vertex without records; writes only the counts of vertices that
  // had any (and of their neighbours in the same cache line).
  void clear();

  // Appends r to v's records; v's segment must have room (the searches make
  // no more records than most_records allows).
  void push(std::uint32_t v, const Record& r) {
    std::uint32_t& n = count_[v];
    assert(begin_[v] + n < begin_[v + 1]);
    new (records_ + begin_[v] + n) Record(r);
    ++n;
    written_[v / (64 * counts_per_bit)] |= std::uint64_t{1} << (v / counts_per_bit % 64);
  }
  // As push, but through a short log that flush() empties into the
  // segments: a search appends at scattered vertices, where a store misses
  // the cache nearly every time; flush() writes them in order of vertex
  // ranges instead, with the next places fetched ahead. Readers see a
  // vertex's records only after flush().
  void append(std::uint32_t v, const Record& r) {
    assert(logged_ < log_.size());
    log_[logged_] = Logged{v, r};
    if (++logged_ == log_size) flush();
  }
  void flush();

  std::size_t size() const { return count_.size(); }
  Records operator[](std::size_t v) const {
    assert(logged_ == 0);
    return Records(records_ + begin_[v], count_[v]);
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
  // Room in v's segment.
  std::size_t capacity(std::size_t v) const { return begin_[v + 1] - begin_[v]; }

 private:
  struct Logged {
    std::uint32_t v;
    Record record;
  };
  // A log that stays in the cache while it fills.
  static constexpr std::size_t log_size = 1 << 14;
  static constexpr std::size_t prefetch_distance = 16;
  void release();
  void map(std::size_t records, bool huge);
  void start(std::size_t V);

  const std::uint32_t* begin_ = nullptr;  // first record of each segment, one past the last
  std::vector<std::uint32_t> own_begin_;  // begin_'s values unless shared
  std::vector<std::uint32_t> count_;      // records made in this run, per vertex
  Record* records_ = nullptr;
  std::size_t mapped_bytes_ = 0;
  bool huge_ = false;      // records_ is mapped in huge pages
  std::size_t made_ = 0;   // records flushed since the last clear()
  // A bit for every group of counts_per_bit counts (a cache line) with a
  // record made: clear() resets those and reads one bit per group else.
  static constexpr std::size_t counts_per_bit = 64 / sizeof(std::uint32_t);
  std::vector<std::uint64_t> written_;
  std::vector<Logged> log_;  // log_size entries once there is room for records
  std::size_t logged_ = 0;   // records in log_, not yet in their segments
  // flush() sorts the log by ranges of vertices into sorted_: buckets of
  // them, each 2^bucket_shift_ vertices wide.
  static constexpr std::size_t buckets = 256;
  unsigned bucket_shift_ = 0;
  std::vector<Logged> sorted_;
};

bool operator==(const RecordStore::Records& a, const RecordStore::Records& b);
bool operator==(const RecordStore::Records& a, const std::vector<Record>& b);
inline bool operator!=(const RecordStore::Records& a, const std::vector<Record>& b) {
  return !(a == b);
}
// Same vertices with the same records.
bool operator==(const RecordStore& a, const RecordStore& b);
inline bool operator!=(const RecordStore& a, const RecordStore& b) { return !(a == b); }
