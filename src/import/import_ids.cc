#include "import/import_ids.h"

#include <algorithm>
#include <cstring>

#include "util/error.h"

namespace {
constexpr std::uint64_t no_number = ~std::uint64_t{0};
constexpr std::uint64_t dense_floor = 1 << 16;

std::size_t hash_number(std::uint64_t x) {
  x ^= x >> 31;
  x *= 0x9E3779B97F4A7C15ULL;
  return static_cast<std::size_t>(x ^ (x >> 29));
}

std::uint64_t hash_name(const char* s, std::size_t n) {
  std::uint64_t h = 0xCBF29CE484222325ULL ^ n;
  for (std::size_t i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(s[i])) * 0x100000001B3ULL;
  return h ^ (h >> 32);
}
}  // namespace

VertexIds::VertexIds(bool keep_tokens) : keep_tokens_(keep_tokens) {
  dense_.assign(1024, -1);
  number_keys_.assign(1024, no_number);
  number_ids_.assign(1024, -1);
}

std::int64_t VertexIds::new_vertex(std::uint64_t token) {
  if (keep_tokens_) tokens_.push_back(token);
  return count_++;
}

// The dense array may cover up to about twice the vertex count (and 64K at
// least): it then costs no more than the ids it holds would in the hash.
void VertexIds::grow_dense(std::uint64_t x) {
  std::uint64_t size = dense_.size();
  while (size <= x) size *= 2;
  dense_.resize(size, -1);
  // Numbers now covered by the array leave the hash table.
  std::vector<std::uint64_t> keys(number_keys_.size(), no_number);
  std::vector<std::int32_t> ids(number_ids_.size(), -1);
  keys.swap(number_keys_);
  ids.swap(number_ids_);
  numbers_ = 0;
  const std::size_t mask = number_keys_.size() - 1;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] == no_number) continue;
    if (keys[i] < size) {
      dense_[keys[i]] = ids[i];
      continue;
    }
    std::size_t j = hash_number(keys[i]) & mask;
    while (number_keys_[j] != no_number) j = (j + 1) & mask;
    number_keys_[j] = keys[i];
    number_ids_[j] = ids[i];
    ++numbers_;
  }
}

void VertexIds::grow_numbers() {
  std::vector<std::uint64_t> keys(number_keys_.size() * 2, no_number);
  std::vector<std::int32_t> ids(number_ids_.size() * 2, -1);
  keys.swap(number_keys_);
  ids.swap(number_ids_);
  const std::size_t mask = number_keys_.size() - 1;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] == no_number) continue;
    std::size_t j = hash_number(keys[i]) & mask;
    while (number_keys_[j] != no_number) j = (j + 1) & mask;
    number_keys_[j] = keys[i];
    number_ids_[j] = ids[i];
  }
}

std::int64_t VertexIds::id_of_sparse_number(std::uint64_t x) {
  const std::uint64_t reach = std::max<std::uint64_t>(dense_floor, 2 * static_cast<std::uint64_t>(count_));
  if (x < reach) {
    grow_dense(x);
    return id_of_number(x);
  }
  std::size_t mask = number_keys_.size() - 1;
  std::size_t j = hash_number(x) & mask;
  while (number_keys_[j] != no_number) {
    if (number_keys_[j] == x) return number_ids_[j];
    j = (j + 1) & mask;
  }
  const std::int64_t id = new_vertex(x);
  number_keys_[j] = x;
  number_ids_[j] = static_cast<std::int32_t>(id);
  if (++numbers_ * 2 > number_keys_.size()) grow_numbers();
  return id;
}

void VertexIds::grow_names() {
  std::vector<NameSlot> table(name_table_.empty() ? 1024 : name_table_.size() * 2,
                              NameSlot{0, 0, -1});
  table.swap(name_table_);
  const std::size_t mask = name_table_.size() - 1;
  for (const NameSlot& s : table) {
    if (s.id < 0) continue;
    std::size_t j = s.hash & mask;
    while (name_table_[j].id >= 0) j = (j + 1) & mask;
    name_table_[j] = s;
  }
}

std::int64_t VertexIds::id_of_name(const char* s, std::size_t n) {
  if (name_table_.empty()) grow_names();
  const std::uint64_t h = hash_name(s, n);
  const std::size_t mask = name_table_.size() - 1;
  std::size_t j = h & mask;
  while (name_table_[j].id >= 0) {
    const NameSlot& slot = name_table_[j];
    if (slot.hash == h) {
      std::uint32_t len = 0;
      std::memcpy(&len, names_.data() + slot.offset, sizeof len);
      if (len == n && std::memcmp(names_.data() + slot.offset + sizeof len, s, n) == 0)
        return slot.id;
    }
    j = (j + 1) & mask;
  }
  if (names_.size() + n + sizeof(std::uint32_t) > 0xFFFFFFFFull)
    throw input_error("", 0, "vertex names take more than 4 GB");
  const std::uint32_t offset = static_cast<std::uint32_t>(names_.size());
  const std::uint32_t len = static_cast<std::uint32_t>(n);
  names_.insert(names_.end(), reinterpret_cast<const char*>(&len),
                reinterpret_cast<const char*>(&len) + sizeof len);
  names_.insert(names_.end(), s, s + n);
  const std::int64_t id = new_vertex(name_flag | offset);
  name_table_[j] = NameSlot{h, offset, static_cast<std::int32_t>(id)};
  if (++name_count_ * 2 > name_table_.size()) grow_names();
  return id;
}

std::string VertexIds::original(std::int64_t id) const {
  const std::uint64_t token = tokens_[static_cast<std::size_t>(id)];
  if ((token & name_flag) == 0) return std::to_string(token);
  const std::size_t offset = static_cast<std::size_t>(token & ~name_flag);
  std::uint32_t len = 0;
  std::memcpy(&len, names_.data() + offset, sizeof len);
  return std::string(names_.data() + offset + sizeof len, len);
}
