#include "search/record_store.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "util/huge_pages.h"

namespace {

// n entries of T, mapped: a page costs memory once written. The records
// are in small pages on purpose: a bucket's records fill its room from the
// start, and a run that makes few records touches few pages, where a huge
// page would cost 2 MiB for every bucket with a record.
template <typename T>
T* map_array(std::size_t n) {
  if (n == 0) return nullptr;
  void* p = mmap(nullptr, n * sizeof(T), PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  return static_cast<T*>(p);
}

template <typename T>
void unmap_array(T*& p, std::size_t n) {
  if (p != nullptr) munmap(p, n * sizeof(T));
  p = nullptr;
}

}  // namespace

void RecordStore::release() {
  unmap_array(span_, V_);
  V_ = 0;
  unmap_array(records_, room_);
  unmap_array(low_, room_);
  unmap_array(scratch_, scratch_room_);
  room_ = 0;
  scratch_room_ = 0;
}

void RecordStore::clear() {
  const std::size_t buckets = sorted_.size();
  for (std::size_t b = 0; b < buckets; ++b) {
    if (next_[b] == base_[b]) continue;
    // Counts were written by flush() only in buckets with records, and
    // only for the vertices of the records it sorted. Once all are sorted,
    // low_ names those (in some order): where they are few, only theirs
    // are reset.
    const std::size_t lo = first_vertex(b);
    if (sorted_[b] == next_[b] && (next_[b] - base_[b]) * sparse_ratio < end_vertex(b) - lo) {
      for (std::uint32_t k = base_[b]; k < sorted_[b]; ++k) span_[lo + low_[k]].n = 0;
    } else {
      for (std::size_t v = lo; v < end_vertex(b); ++v) span_[v].n = 0;
    }
    next_[b] = base_[b];
    sorted_[b] = base_[b];
  }
}

void RecordStore::write_group(const Stage& s, std::uint32_t first) {
#if defined(__SSE2__)
  const __m128i* from = reinterpret_cast<const __m128i*>(s.records);
  __m128i* to = reinterpret_cast<__m128i*>(records_ + first);
  for (std::size_t i = 0; i < sizeof s.records / 16; ++i) _mm_stream_si128(to + i, _mm_load_si128(from + i));
  from = reinterpret_cast<const __m128i*>(s.low);
  to = reinterpret_cast<__m128i*>(low_ + first);
  for (std::size_t i = 0; i < sizeof s.low / 16; ++i) _mm_stream_si128(to + i, _mm_load_si128(from + i));
#else
  std::memcpy(static_cast<void*>(records_ + first), s.records, sizeof s.records);
  std::memcpy(low_ + first, s.low, sizeof s.low);
#endif
}

void RecordStore::sort_bucket(std::size_t b) {
  const std::size_t lo = first_vertex(b);
  const std::size_t width = end_vertex(b) - lo;
  const std::uint32_t base = base_[b];
  const std::uint32_t next = next_[b];
  const std::size_t n = next - base;
  Span* span = span_ + lo;
  std::uint16_t* low = low_ + base;
  Record* records = records_ + base;
  if (sorted_[b] == base && n * sparse_ratio < width) {
    sort_sparse_bucket(b);
    return;
  }
  if (sorted_[b] != base) {
    // Sorted by an earlier flush: their vertices follow from the counts.
    std::size_t at = 0;
    for (std::size_t i = 0; i < width; ++i)
      for (std::uint32_t k = 0; k < span[i].n; ++k) low[at++] = static_cast<std::uint16_t>(i);
  }
  for (std::size_t i = 0; i < width; ++i) span[i].n = 0;
  for (std::size_t k = 0; k < n; ++k) ++span[low[k]].n;
  std::memcpy(static_cast<void*>(scratch_), records, n * sizeof(Record));
  std::uint32_t at = base;
  std::uint32_t* cursor = cursor_.data();
  for (std::size_t i = 0; i < width; ++i) {
    assert(span[i].n <= capacity(lo + i));
    span[i].first = at;
    cursor[i] = at - base;
    at += span[i].n;
  }
  // Stable: records of one vertex keep the order they were appended in.
  for (std::size_t k = 0; k < n; ++k) records[cursor[low[k]]++] = scratch_[k];
  sorted_[b] = next;
}

// A bucket with few records, sorted for the first time in the run: every
// count of its vertices is 0 (clear() left them so), and sorting the
// records costs less than going over all of its vertices, which a run that
// reaches little would do in every bucket it touches.
void RecordStore::sort_sparse_bucket(std::size_t b) {
  const std::size_t lo = first_vertex(b);
  const std::uint32_t base = base_[b];
  const std::size_t n = next_[b] - base;
  const std::uint16_t* low = low_ + base;
  Record* records = records_ + base;
  // Vertex and place in one key (both below 2^16 here): sorting the keys
  // keeps the records of one vertex in the order they were appended.
  std::uint32_t* key = cursor_.data();
  for (std::size_t k = 0; k < n; ++k) key[k] = std::uint32_t{low[k]} << 16 | static_cast<std::uint32_t>(k);
  std::sort(key, key + n);
  std::memcpy(static_cast<void*>(scratch_), records, n * sizeof(Record));
  for (std::size_t i = 0; i < n; ++i) {
    records[i] = scratch_[key[i] & 0xffffu];
    Span& span = span_[lo + (key[i] >> 16)];
    if (span.n == 0) span.first = base + static_cast<std::uint32_t>(i);
    ++span.n;
    assert(span.n <= capacity(lo + (key[i] >> 16)));
  }
  sorted_[b] = next_[b];
}

void RecordStore::flush() {
#if defined(__SSE2__)
  _mm_sfence();
#endif
  const std::size_t buckets = sorted_.size();
  for (std::size_t b = 0; b < buckets; ++b) {
    const std::uint32_t next = next_[b];
    if (next == sorted_[b]) continue;
    // The records of the group not yet full are still in the stage.
    Stage& s = stage_[b];
    const std::uint32_t k = next % group;
    std::memcpy(static_cast<void*>(records_ + next - k), s.records, k * sizeof(Record));
    std::memcpy(low_ + next - k, s.low, k * sizeof(std::uint16_t));
    sort_bucket(b);
    // Appends after this flush fill the group up from the sorted records.
    std::memcpy(static_cast<void*>(s.records), records_ + next - k, k * sizeof(Record));
  }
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
  release();
  span_ = map_array<Span>(V);
  // Read at random by the walks, and written whole in a run with many
  // records.
  if (span_ != nullptr) advise_huge(span_, V * sizeof(Span));
  V_ = V;
  shift_ = 0;
  const std::size_t wanted = V <= small_graph ? small_graph : buckets_wanted;
  while (shift_ < widest_shift && (V >> shift_) >= wanted) ++shift_;
  low_mask_ = (std::uint32_t{1} << shift_) - 1;
  const std::size_t buckets = (V + low_mask_) >> shift_;
  base_.assign(buckets + 1, 0);
  std::size_t widest = 0;
  std::uint64_t at = 0;
  for (std::size_t b = 0; b < buckets; ++b) {
    base_[b] = static_cast<std::uint32_t>(at);
    const std::size_t room = begin_[end_vertex(b)] - begin_[first_vertex(b)];
    widest = std::max(widest, room);
    at += (room + group - 1) / group * group;
    assert(at <= std::numeric_limits<std::uint32_t>::max());
  }
  base_[buckets] = static_cast<std::uint32_t>(at);
  next_.assign(base_.begin(), base_.end() - 1);
  sorted_ = next_;
  stage_.resize(buckets);
  cursor_.assign(std::min<std::size_t>(V, std::size_t{1} << shift_), 0);
  records_ = map_array<Record>(at);
  low_ = map_array<std::uint16_t>(at);
  room_ = at;
  scratch_ = map_array<Record>(widest);
  scratch_room_ = widest;
  touch_first_pages();
}

// Every run with records writes the counts and the start of the buckets it
// reaches: their pages are faulted in here, once per layout, instead of in
// the middle of the first run (a run that reaches little would otherwise
// spend most of its time there).
void RecordStore::touch_first_pages() {
  constexpr std::size_t page = 4096;
  const std::size_t span_bytes = V_ * sizeof(Span);
  volatile unsigned char* spans = reinterpret_cast<unsigned char*>(span_);
  for (std::size_t at = 0; at < span_bytes; at += page) spans[at] = 0;
  for (std::size_t b = 0; b + 1 < base_.size(); ++b) {
    if (base_[b] == base_[b + 1]) continue;
    reinterpret_cast<volatile unsigned char*>(records_ + base_[b])[0] = 0;
    reinterpret_cast<volatile unsigned char*>(low_ + base_[b])[0] = 0;
  }
  if (scratch_ != nullptr) std::memset(static_cast<void*>(scratch_), 0, scratch_room_ * sizeof(Record));
}

void RecordStore::assign(const std::vector<std::vector<Record>>& lists) {
  std::vector<std::uint32_t> capacity;
  for (const std::vector<Record>& list : lists) capacity.push_back(static_cast<std::uint32_t>(list.size()));
  lay_out(capacity);
  for (std::size_t v = 0; v < lists.size(); ++v)
    for (const Record& r : lists[v]) append(static_cast<std::uint32_t>(v), r);
  flush();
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
