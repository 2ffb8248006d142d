#include "graph/record_store.h"

#include <sys/mman.h>

#include <algorithm>
#include <limits>
#include <cstdlib>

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
  if (getenv("HUGE")) madvise(p, bytes, MADV_HUGEPAGE);
  if (getenv("COUNTREC")) atexit([] {});
  records_ = static_cast<Record*>(p);
  mapped_bytes_ = bytes;
}

void RecordStore::lay_out(const std::vector<std::uint32_t>& capacity) {
  slot_.assign(capacity.size() + 1, Slot{0, 0});
  touched_.clear();
  std::uint64_t at = 0;
  for (std::size_t v = 0; v < capacity.size(); ++v) {
    slot_[v].begin = static_cast<std::uint32_t>(at);
    at += capacity[v];
    // One record per edge at most, and edges are counted in an int.
    assert(at <= std::numeric_limits<std::uint32_t>::max());
  }
  slot_.back().begin = static_cast<std::uint32_t>(at);
  touched_.reserve(capacity.size());
  map(static_cast<std::size_t>(at));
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
