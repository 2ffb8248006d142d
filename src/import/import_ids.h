// Renumbering of vertex tokens: each distinct token gets the next number,
// 0, 1, 2, ..., in order of first appearance. Tokens are compared as text,
// so "7" and "07" are two vertices.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class VertexIds {
 public:
  // With `keep_tokens`, original() can name every vertex (for the id map).
  explicit VertexIds(bool keep_tokens);

  // The number of the token [s, s + n); a new one on its first appearance.
  std::int64_t id_of(const char* s, std::size_t n) {
    std::uint64_t x = 0;
    if (canonical_number(s, n, x)) return id_of_number(x);
    return id_of_name(s, n);
  }

  // The same lookup in two steps, so a caller can prefetch the slots of a
  // batch of tokens before resolving them in order: key_of() is true for
  // a number, which then goes to id_of_number(); other tokens to id_of_name().
  static bool key_of(const char* s, std::size_t n, std::uint64_t& x) { return canonical_number(s, n, x); }
  void prefetch(std::uint64_t x) const {
    if (x < dense_.size()) __builtin_prefetch(dense_.data() + x);
  }
  std::int64_t id_of_number(std::uint64_t x) {
    if (x < dense_.size()) {
      std::int32_t& slot = dense_[x];
      if (slot < 0) slot = static_cast<std::int32_t>(new_vertex(x));
      return slot;
    }
    return id_of_sparse_number(x);
  }
  std::int64_t id_of_name(const char* s, std::size_t n);

  std::int64_t size() const { return count_; }
  // The token of vertex `id` (only with keep_tokens).
  std::string original(std::int64_t id) const;

 private:
  // Decimal digits without a leading zero, short enough for 64 bits: the
  // one spelling of a number, so it may be keyed by its value.
  static bool canonical_number(const char* s, std::size_t n, std::uint64_t& x) {
    if (n == 0 || n > 18 || (s[0] == '0' && n > 1)) return false;
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const unsigned d = static_cast<unsigned char>(s[i]) - static_cast<unsigned>('0');
      if (d > 9) return false;
      v = v * 10 + d;
    }
    x = v;
    return true;
  }

  std::int64_t id_of_sparse_number(std::uint64_t x);
  // `token`: the number, or name_flag | the name's offset in names_.
  std::int64_t new_vertex(std::uint64_t token);
  void grow_dense(std::uint64_t x);
  void grow_numbers();
  void grow_names();

  bool keep_tokens_;
  std::int64_t count_ = 0;
  // Small numbers index an array directly; the array grows with the number
  // of vertices, so ids spread far beyond it go to the hash table instead.
  std::vector<std::int32_t> dense_;
  // Open addressing, linear probing; empty slots hold no_number.
  std::vector<std::uint64_t> number_keys_;
  std::vector<std::int32_t> number_ids_;
  std::size_t numbers_ = 0;
  // Names: their text in one arena, the table holds (hash, offset, id).
  struct NameSlot {
    std::uint64_t hash;
    std::uint32_t offset;  // into names_; the text is preceded by its length
    std::int32_t id;       // -1: empty
  };
  std::vector<NameSlot> name_table_;
  std::vector<char> names_;
  std::size_t name_count_ = 0;
  // Per vertex: its number, or name_flag | its offset into names_.
  std::vector<std::uint64_t> tokens_;
  static constexpr std::uint64_t name_flag = std::uint64_t{1} << 63;
};
