// The reach records of one run, for every vertex, in one flat array: each
// vertex owns a segment sized for the most records a search can make for
// it (one per in-edge: see Workspace::reset_records), and a count of those
// made in this run. Appending is one store into the segment; no vertex's
// records ever move, and nothing is allocated while a search runs.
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

  // Segments for capacity[v] records of every vertex v, all empty.
  void lay_out(const std::vector<std::uint32_t>& capacity);
  // Exactly these records, each vertex's segment as long as its list (for
  // records made by hand).
  void assign(const std::vector<std::vector<Record>>& lists);
  // Every vertex without records; writes only the slots of vertices that
  // had any (and their neighbours in the same group of slots).
  void clear();

  // Appends r to v's records; v's segment must have room (no search makes
  // more records than the vertex has in-edges).
  void push(std::uint32_t v, const Record& r) {
    Slot& s = slot_[v];
    assert(s.begin + s.count < slot_[v + 1].begin);
    new (records_ + s.begin + s.count) Record(r);
    ++s.count;
    written_[v / (64 * slots_per_bit)] |= std::uint64_t{1} << (v / slots_per_bit % 64);
  }
  // As push, but through a short log that flush() empties into the
  // segments: a search appends at scattered vertices, and a store there
  // misses the cache nearly every time; in flush's tight loop, with the
  // slot and the record's place fetched ahead, many misses overlap.
  // Readers see a vertex's records only after flush().
  void append(std::uint32_t v, const Record& r) {
    assert(logged_ < log_.size());
    log_[logged_] = Logged{v, r};
    if (++logged_ == log_size) flush();
  }
  void flush();

  std::size_t size() const { return slot_.empty() ? 0 : slot_.size() - 1; }
  Records operator[](std::size_t v) const {
    assert(logged_ == 0);
    const Slot& s = slot_[v];
    return Records(records_ + s.begin, s.count);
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
  std::size_t capacity(std::size_t v) const { return slot_[v + 1].begin - slot_[v].begin; }

 private:
  struct Slot {
    std::uint32_t begin;  // first record of the segment
    std::uint32_t count;  // records made in this run
  };
  struct Logged {
    std::uint32_t v;
    Record record;
  };
  // A log that stays in the cache while it fills.
  static constexpr std::size_t log_size = 1 << 14;
  static constexpr std::size_t prefetch_distance = 16;
  void release();
  void map(std::size_t records);

  std::vector<Slot> slot_;  // per vertex, and one past the last for its end
  Record* records_ = nullptr;
  std::size_t mapped_bytes_ = 0;
  // A bit for every group of slots_per_bit slots (a cache line) with a
  // record made: clear() resets those and reads one bit per group else.
  static constexpr std::size_t slots_per_bit = 64 / sizeof(Slot);
  std::vector<std::uint64_t> written_;
  std::vector<Logged> log_;  // log_size entries once there is room for records
  std::size_t logged_ = 0;  // records in log_, not yet in their segments
};

bool operator==(const RecordStore::Records& a, const RecordStore::Records& b);
bool operator==(const RecordStore::Records& a, const std::vector<Record>& b);
inline bool operator!=(const RecordStore::Records& a, const std::vector<Record>& b) {
  return !(a == b);
}
// Same vertices with the same records.
bool operator==(const RecordStore& a, const RecordStore& b);
inline bool operator!=(const RecordStore& a, const RecordStore& b) { return !(a == b); }
