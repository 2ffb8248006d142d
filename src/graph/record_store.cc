#include "graph/record_store.h"

#include <sys/mman.h>

#include <algorithm>
#include <limits>

#include "util/huge_pages.h"

void RecordStore::release() {
  if (records_ != nullptr) munmap(records_, mapped_bytes_);
  records_ = nullptr;
  mapped_bytes_ = 0;
}

void RecordStore::map(std::size_t records) {
  release();
  if (records == 0) return;
  const std::size_t bytes = records * sizeof(Record);
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                 -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  advise_huge(p, bytes);
  records_ = static_cast<Record*>(p);
  mapped_bytes_ = bytes;
}

void RecordStore::clear() {
  const std::size_t n = slot_.size() - 1;  // the last slot only ends a segment
  for (std::size_t i = 0; i < written_.size(); ++i) {
    std::uint64_t bits = written_[i];
    written_[i] = 0;
    while (bits != 0) {
      const std::size_t first = (i * 64 + static_cast<std::size_t>(__builtin_ctzll(bits))) * slots_per_bit;
      bits &= bits - 1;
      const std::size_t last = std::min(first + slots_per_bit, n);
      for (std::size_t v = first; v < last; ++v) slot_[v].count = 0;
    }
  }
  logged_ = 0;
}

void RecordStore::flush() {
  const Logged* log = log_.data();
  const std::size_t n = logged_;
  for (std::size_t k = 0; k < n; ++k) {
    if (k + 2 * prefetch_distance < n) __builtin_prefetch(&slot_[log[k + 2 * prefetch_distance].v]);
    if (k + prefetch_distance < n) {
      const Slot& s = slot_[log[k + prefetch_distance].v];
      __builtin_prefetch(records_ + s.begin + s.count, 1);
    }
    push(log[k].v, log[k].record);
  }
  logged_ = 0;
}

void RecordStore::lay_out(const std::vector<std::uint32_t>& capacity) {
  fresh(slot_, capacity.size() + 1, Slot{0, 0});
  written_.assign(capacity.size() / (64 * slots_per_bit) + 1, 0);
  logged_ = 0;
  std::uint64_t at = 0;
  for (std::size_t v = 0; v < capacity.size(); ++v) {
    slot_[v].begin = static_cast<std::uint32_t>(at);
    at += capacity[v];
    // One record per edge at most, and edges are counted in an int.
    assert(at <= std::numeric_limits<std::uint32_t>::max());
  }
  slot_.back().begin = static_cast<std::uint32_t>(at);
  map(static_cast<std::size_t>(at));
  if (at > 0 && log_.empty()) log_.resize(log_size);
}

void RecordStore::assign(const std::vector<std::vector<Record>>& lists) {
  std::vector<std::uint32_t> capacity;
  for (const std::vector<Record>& list : lists) capacity.push_back(static_cast<std::uint32_t>(list.size()));
  lay_out(capacity);
  for (std::size_t v = 0; v < lists.size(); ++v)
    for (const Record& r : lists[v]) push(static_cast<std::uint32_t>(v), r);
}

bool operator==(const RecordStore::Records& a, const RecordStore::Records& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

bool operator==(const RecordStore::Records& a, const std::vector<Record>& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

bool operator==(const RecordStore& a, const RecordStore& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t v = 0; v < a.size(); ++v)
    if (!(a[v] == b[v])) return false;
  return true;
}
