// The criteria table, entry by entry: every criterion the searches run is
// one the tests compare with the brute force, and every label-setting
// criterion's fold keeps the properties the label search takes its steps
// from (FoldTraits in criteria.h). A property that does not hold would make
// a plain or a deferred step skip an arrival that changes a value.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>

#include "search/criteria.h"
#include "support/test_graph.h"

namespace {

std::string test_name(const Criterion& c) { return c.by_name ? c.name : "linear"; }

// The brute-force comparisons (criteria_brute_force_test.cc, and the
// differential suites) run test_criteria(): it must hold every entry.
TEST(CriteriaTable, EveryEntryHasABruteForceComparison) {
  ASSERT_EQ(testgraph::test_criteria().size(), criteria_count);
  for (std::size_t i = 0; i < criteria_count; ++i) {
    const Criterion& c = criteria[i];
    bool found = false;
    for (const testgraph::TestCriterion& t : testgraph::test_criteria()) {
      if (test_name(c) != t.name) continue;
      found = true;
      EXPECT_EQ(t.unreached, c.unreached) << c.name;
    }
    EXPECT_TRUE(found) << c.name << " has no brute-force objective";
  }
}

TEST(CriteriaTable, EveryLabelSettingEntryHasAFoldAndAPreparation) {
  for (std::size_t i = 0; i < criteria_count; ++i) {
    const Criterion& c = criteria[i];
    SCOPED_TRACE(c.name);
    if (c.search == Search::foremost) {
      EXPECT_EQ(c.fold, Fold::none);
      continue;
    }
    EXPECT_NE(c.fold, Fold::none);
    EXPECT_NE(c.prepare, nullptr);
    EXPECT_NE(cost_function(c), nullptr);
  }
}

TEST(CriteriaTableDeathTest, AnEntryWithoutAFoldStopsLoudly) {
  Criterion c = linear_criterion();
  c.name = "made up";
  c.fold = Fold::none;
  EXPECT_DEATH(cost_function(c), "criterion made up: the label-setting search has no fold for it");
}

// Random samples of one fold's arguments.
struct Samples {
  std::mt19937 rng{20270105};
  int time() { return std::uniform_int_distribution<int>(-1000000000, 1000000000)(rng); }
  int cost() { return std::uniform_int_distribution<int>(0, INT_MAX - 1)(rng); }
  int small(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
  // Weights under which a plain run of the linear combination is allowed,
  // near the bounds of plain_holds.
  Weights plain_weights() {
    Weights k;
    const int edge = (1 << 29) - 1;
    k.c_foremost = small(-edge, edge);
    k.c_fastest = small(-edge, edge);
    if (static_cast<long long>(k.c_foremost) + k.c_fastest < 0) k.c_fastest = -k.c_fastest;
    k.c_reverse = small(-edge, edge);
    k.c_waiting = small(0, 1000);
    k.c_weight = small(-5, 5);
    k.c_hopcount = small(-5, 5);
    return k;
  }
};

template <Fold F>
void check_properties(const Criterion& c) {
  using T = FoldTraits<F>;
  Samples s;
  for (int round = 0; round < 20000; ++round) {
    const int t_last = s.small(0, 1000000000);
    const Weights k = c.takes_weights ? s.plain_weights() : Weights{};
    const int t1 = s.time();
    const int t2 = t1 + s.small(0, 1000000);
    const int k1 = s.cost() / 2;
    const int k2 = k1 + s.small(0, 1000);
    const long long first = T::value(c.unreached, k1, t1, t_last, k);
    // The first arrival sets the value, whatever it is.
    EXPECT_EQ(T::value(first, k1, t1, t_last, k), first);
    if (!T::every_arrival) {
      // An arrival no cheaper than the front, at a later step, changes nothing.
      EXPECT_EQ(T::value(first, k2, t2, t_last, k), first) << k1 << " at " << t1 << ", " << k2
                                                           << " at " << t2;
    }
    if (T::from_front) {
      EXPECT_EQ(T::value(c.unreached, k1, t2, t_last, k), first);
    }
    const bool plain = c.minwait ? T::plain_with_waiting : T::plain_without_waiting;
    if (plain && T::plain_holds(k, t_last)) {
      const FoldTerms terms(k, t_last);
      EXPECT_EQ(T::plain_value(c.unreached, k1, t1, terms), first);
      EXPECT_EQ(T::plain_value(first, k2, t2, terms), T::value(first, k2, t2, t_last, k));
      if (T::folds_new_fronts) {
        // An arrival that does not replace the front (dearer than leaving
        // from it now, waiting charged) changes nothing.
        const long long waited = static_cast<long long>(t2 - t1) * k.c_waiting;
        const long long dearer = k1 + waited + 1 + s.small(0, 1000);
        if (dearer < INT_MAX) {
          EXPECT_EQ(T::value(first, static_cast<int>(dearer), t2, t_last, k), first);
        }
      }
    }
  }
}

TEST(CriteriaTable, EveryFoldKeepsItsProperties) {
  for (std::size_t i = 0; i < criteria_count; ++i) {
    const Criterion& c = criteria[i];
    if (c.search != Search::label_setting) continue;
    SCOPED_TRACE(c.name);
    with_fold(c, [&](auto fold) { check_properties<decltype(fold)::value>(c); });
  }
}

// The linear combination folds every arrival: under a negative weight of
// the arrival time a dearer, later arrival has the lower value.
TEST(CriteriaTable, LinearCombinationNeedsEveryArrival) {
  using T = FoldTraits<Fold::linear>;
  static_assert(T::every_arrival, "the linear combination folds every arrival");
  Weights k;
  k.c_foremost = -3;
  const long long first = T::value(infinity, 10, 5, 100, k);
  EXPECT_LT(T::value(first, 11, 9, 100, k), first);
  EXPECT_FALSE(T::plain_holds(k, 100));
}

}  // namespace
