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

void RecordStore::map(std::size_t records, bool huge) {
  release();
  huge_ = huge;
  if (records == 0) return;
  const std::size_t bytes = records * sizeof(Record);
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                 -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  // In small pages at first: a run that reaches few vertices writes into
  // few pages, where huge pages would cost 2 MiB for each record far from
  // the others. See clear() for when huge pages are taken.
  if (huge) advise_huge(p, bytes);
  records_ = static_cast<Record*>(p);
  mapped_bytes_ = bytes;
}

void RecordStore::clear() {
  const std::size_t n = count_.size();
  for (std::size_t i = 0; i < written_.size(); ++i) {
    std::uint64_t bits = written_[i];
    written_[i] = 0;
    while (bits != 0) {
      const std::size_t first = (i * 64 + static_cast<std::size_t>(__builtin_ctzll(bits))) * counts_per_bit;
      bits &= bits - 1;
      const std::size_t last = std::min(first + counts_per_bit, n);
      for (std::size_t v = first; v < last; ++v) count_[v] = 0;
    }
  }
  logged_ = 0;
  // After a run with a record for about every small page, the next ones
  // will touch nearly all of them too: the array is mapped again in huge
  // pages, which then cost no more memory and spare the misses in the
  // page tables. The records are all gone by now.
  if (!huge_ && made_ > 0 && made_ * 4096 >= mapped_bytes_) map(mapped_bytes_ / sizeof(Record), true);
  made_ = 0;
}

void RecordStore::flush() {
  const std::size_t n = logged_;
  const Logged* log = log_.data();
  if (n >= 1024) {
    // In order of vertex ranges first (stably, so each vertex keeps its
    // order): the writes that follow then fall into a few pages at a time,
    // and the counts and offsets they read stay in the cache.
    std::size_t at[buckets + 1] = {};
    for (std::size_t k = 0; k < n; ++k) ++at[(log[k].v >> bucket_shift_) + 1];
    for (std::size_t b = 0; b < buckets; ++b) at[b + 1] += at[b];
    Logged* sorted = sorted_.data();
    for (std::size_t k = 0; k < n; ++k) sorted[at[log[k].v >> bucket_shift_]++] = log[k];
    log = sorted;
  }
  for (std::size_t k = 0; k < n; ++k) {
    if (k + 2 * prefetch_distance < n) {
      const std::uint32_t v = log[k + 2 * prefetch_distance].v;
      __builtin_prefetch(begin_ + v);
      __builtin_prefetch(&count_[v]);
    }
    if (k + prefetch_distance < n) {
      const std::uint32_t v = log[k + prefetch_distance].v;
      __builtin_prefetch(records_ + begin_[v] + count_[v], 1);
    }
    push(log[k].v, log[k].record);
  }
  made_ += n;
  logged_ = 0;
}

std::vector<std::uint32_t> RecordStore::offsets(const std::vector<std::uint32_t>& capacity) {
  std::vector<std::uint32_t> begin(capacity.size() + 1);
  std::uint64_t at = 0;
  for (std::size_t v = 0; v < capacity.size(); ++v) {
    begin[v] = static_cast<std::uint32_t>(at);
    at += capacity[v];
    // One record per edge at most, and edges are counted in an int.
    assert(at <= std::numeric_limits<std::uint32_t>::max());
  }
  begin.back() = static_cast<std::uint32_t>(at);
  return begin;
}

void RecordStore::lay_out(const std::vector<std::uint32_t>& capacity) {
  own_begin_ = offsets(capacity);
  begin_ = own_begin_.data();
  start(capacity.size());
}

void RecordStore::share_layout(const std::vector<std::uint32_t>& offsets) {
  std::vector<std::uint32_t>().swap(own_begin_);
  begin_ = offsets.data();
  start(offsets.size() - 1);
}

void RecordStore::start(std::size_t V) {
  fresh(count_, V, 0u);
  written_.assign(V / (64 * counts_per_bit) + 1, 0);
  logged_ = 0;
  const std::size_t records = begin_[V];
  made_ = 0;
  map(records, false);
  if (records > 0 && log_.empty()) {
    log_.resize(log_size);
    sorted_.resize(log_size);
  }
  bucket_shift_ = 0;
  while ((V >> bucket_shift_) >= buckets) ++bucket_shift_;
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
