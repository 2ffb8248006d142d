// The one radix sort against a stable comparison sort: keys of every width
// its callers use, digits that do not divide the width, digits that every
// key shares (skipped passes), an odd number of passes that moves (ending in
// the scratch buffer) and items that only carry their key.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "util/radix_sort.h"

namespace {

struct Item {
  std::uint64_t key;
  int order;  // input position: the sort must keep it among equal keys
  bool operator==(const Item& o) const { return key == o.key && order == o.order; }
};

TEST(RadixSort, MatchesAStableSort) {
  struct Case {
    unsigned passes, digit;
    std::uint64_t key_mask;  // the bits a key may have
    std::size_t n;
  };
  const Case cases[] = {
      {8, 8, ~std::uint64_t{0}, 1000},           // heap keys, every byte differs
      {8, 8, 0xffff0000000000ffULL, 700},        // middle bytes shared: skipped
      {3, 7, (std::uint64_t{1} << 20) - 1, 500},  // 21 bits of digits for 20-bit ids
      {1, 12, 0xfff, 3000},                       // one pass: the result is in scratch first
      {2, 10, 0x3ff, 64},                         // the high digit always 0
      {4, 5, 0xfffff, 1},
      {2, 16, 0, 100},                            // all keys equal: nothing moves
  };
  std::mt19937_64 rng(7);
  for (const Case& c : cases) {
    std::vector<Item> items(c.n);
    for (std::size_t i = 0; i < c.n; ++i) items[i] = Item{rng() & c.key_mask & (rng() | rng()), static_cast<int>(i)};
    std::vector<Item> want = items;
    std::stable_sort(want.begin(), want.end(), [](const Item& a, const Item& b) { return a.key < b.key; });
    std::vector<Item> scratch(c.n);
    std::vector<std::uint32_t> count(std::size_t{c.passes} << c.digit);
    radix_sort(items.data(), items.size(), scratch.data(), c.passes, c.digit, count.data(),
               [](const Item& x) { return x.key; });
    EXPECT_EQ(items, want) << c.passes << " passes of " << c.digit << " bits";
  }
}

}  // namespace
