// Jobs on several threads, results in job order: the order itself, the bound
// on jobs claimed ahead of delivery, and errors in their place in the order.
#include "util/in_order.h"

#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// A short pause whose length depends on the job, so later jobs often finish
// before earlier ones.
void jitter(std::size_t index, unsigned seed) {
  std::minstd_rand r(static_cast<unsigned>(index * 7919 + seed));
  std::this_thread::sleep_for(std::chrono::microseconds(r() % 400));
}

// Counts jobs started and delivered, and the most started but undelivered.
struct Ahead {
  std::atomic<std::size_t> started{0};
  std::atomic<std::size_t> delivered{0};
  std::atomic<std::size_t> most{0};

  void start() {
    const std::size_t ahead = ++started - delivered.load();
    std::size_t seen = most.load();
    while (ahead > seen && !most.compare_exchange_weak(seen, ahead)) {
    }
  }
};

TEST(InOrderQueue, TakesInJobOrderWhateverTheSubmitOrder) {
  InOrder<std::string> q(3, 3);
  std::size_t a = 9, b = 9, c = 9;
  ASSERT_TRUE(q.claim(a));
  ASSERT_TRUE(q.claim(b));
  ASSERT_TRUE(q.claim(c));
  EXPECT_EQ(a, 0u);
  EXPECT_EQ(b, 1u);
  EXPECT_EQ(c, 2u);
  EXPECT_EQ(q.claimed_ahead(), 3u);
  std::size_t none = 9;
  EXPECT_FALSE(q.claim(none)) << "all jobs are claimed";
  q.submit(2, "two");
  q.submit(0, "zero");
  q.submit(1, "one");
  std::string r;
  std::vector<std::string> got;
  while (q.take(r)) {
    got.push_back(r);
    q.consumed();
  }
  EXPECT_EQ(got, (std::vector<std::string>{"zero", "one", "two"}));
}

TEST(InOrderQueue, AClaimWaitsUntilTheWindowHasRoom) {
  InOrder<int> q(5, 2);
  std::size_t i = 0;
  ASSERT_TRUE(q.claim(i));
  ASSERT_TRUE(q.claim(i));
  std::atomic<bool> third_claimed{false};
  std::size_t third = 99;
  std::thread worker([&] {
    EXPECT_TRUE(q.claim(third));
    third_claimed = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(third_claimed.load()) << "two jobs are claimed ahead of a window of two";
  q.submit(1, 1);  // a later job done changes nothing
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(third_claimed.load());
  q.submit(0, 0);
  int r = -1;
  ASSERT_TRUE(q.take(r));
  EXPECT_EQ(r, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(third_claimed.load()) << "job 0 is taken but not yet consumed";
  q.consumed();
  worker.join();
  EXPECT_TRUE(third_claimed.load());
  EXPECT_EQ(third, 2u);
  EXPECT_LE(q.claimed_ahead(), 2u);
}

TEST(InOrderQueue, StopEndsWaitingClaims) {
  InOrder<int> q(10, 1);
  std::size_t i = 0;
  ASSERT_TRUE(q.claim(i));
  bool result = true;
  std::thread worker([&] { result = q.claim(i); });
  q.stop();
  worker.join();
  EXPECT_FALSE(result);
}

TEST(InOrderQueue, AnErrorStopsClaimsAndComesInItsPlace) {
  InOrder<int> q(6, 4);
  std::size_t i = 0;
  for (int k = 0; k < 3; ++k) ASSERT_TRUE(q.claim(i));
  q.submit_error(2, std::make_exception_ptr(std::runtime_error("job 2")));
  EXPECT_FALSE(q.claim(i)) << "no claim after an error";
  q.submit(1, 1);
  q.submit(0, 0);
  int r = -1;
  ASSERT_TRUE(q.take(r));
  EXPECT_EQ(r, 0);
  q.consumed();
  ASSERT_TRUE(q.take(r));
  EXPECT_EQ(r, 1);
  q.consumed();
  EXPECT_THROW(q.take(r), std::runtime_error);
}

struct Shape {
  std::size_t count;
  unsigned threads;
  std::size_t window;
};

class InOrderRuns : public ::testing::TestWithParam<Shape> {};

TEST_P(InOrderRuns, DeliverEveryJobOnceInOrderWithinTheWindow) {
  const Shape s = GetParam();
  Ahead ahead;
  std::mutex m;
  std::set<std::thread::id> worker_threads;
  std::atomic<unsigned> workers_made{0};
  std::vector<std::size_t> order;
  const std::thread::id caller = std::this_thread::get_id();
  bool delivered_on_caller = true;

  run_in_order<std::size_t>(
      s.count, s.threads, s.window,
      [&] {
        ++workers_made;
        {
          std::lock_guard<std::mutex> lock(m);
          worker_threads.insert(std::this_thread::get_id());
        }
        // Per-worker state, as a workspace would be.
        return [&, calls = std::size_t{0}](std::size_t index) mutable {
          ahead.start();
          ++calls;
          jitter(index, 1);
          return index * 10 + 3;
        };
      },
      [&](std::size_t index, std::size_t result) {
        delivered_on_caller = delivered_on_caller && std::this_thread::get_id() == caller;
        EXPECT_EQ(result, index * 10 + 3);
        order.push_back(index);
        ++ahead.delivered;
      });

  std::vector<std::size_t> expected(s.count);
  for (std::size_t k = 0; k < s.count; ++k) expected[k] = k;
  EXPECT_EQ(order, expected);
  EXPECT_TRUE(delivered_on_caller);
  EXPECT_LE(workers_made.load(), std::max(1u, s.threads));
  EXPECT_EQ(worker_threads.size(), workers_made.load());
  if (s.threads > 1 && s.count > 1) {
    EXPECT_LE(ahead.most.load(), s.window);
    EXPECT_EQ(worker_threads.count(caller), 0u);
  } else if (s.count > 0) {
    EXPECT_EQ(ahead.most.load(), 1u);
    EXPECT_EQ(worker_threads.count(caller), 1u) << "one thread runs on the caller";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, InOrderRuns,
                         ::testing::Values(Shape{0, 4, 4}, Shape{1, 4, 4}, Shape{2, 2, 1},
                                           Shape{50, 1, 1}, Shape{50, 2, 2}, Shape{80, 3, 4},
                                           Shape{120, 8, 9}, Shape{120, 8, 16}, Shape{5, 16, 17}),
                         [](const ::testing::TestParamInfo<Shape>& info) {
                           return "n" + std::to_string(info.param.count) + "_t" +
                                  std::to_string(info.param.threads) + "_w" +
                                  std::to_string(info.param.window);
                         });

TEST(InOrderRuns, TheWindowIsReachedWhenAnEarlyJobIsSlow) {
  Ahead ahead;
  run_in_order<int>(
      40, 4, 6,
      [&] {
        return [&](std::size_t index) {
          ahead.start();
          if (index == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
          return 0;
        };
      },
      [&](std::size_t, int) { ++ahead.delivered; });
  EXPECT_EQ(ahead.most.load(), 6u) << "claims run ahead up to the window, not beyond";
}

// Planned jobs: the plan, not a count given in advance, ends the jobs, and
// may decide each job from how the earlier ones went.
struct PlanShape {
  std::size_t jobs;       // where the plan ends
  std::size_t most_jobs;  // the bound given to the run
  unsigned threads;
  std::size_t window;
};

class InOrderPlannedRuns : public ::testing::TestWithParam<PlanShape> {};

TEST_P(InOrderPlannedRuns, EndWhereThePlanEndsInOrderWithinTheWindow) {
  const PlanShape p = GetParam();
  const std::size_t expected_jobs = std::min(p.jobs, p.most_jobs);
  Ahead ahead;
  std::vector<std::size_t> planned;  // under the run's lock
  std::vector<int> kind(p.most_jobs, -1);
  std::atomic<std::size_t> finished_odd{0};
  std::vector<std::size_t> order;
  run_planned_in_order<std::size_t>(
      p.most_jobs, p.threads, p.window,
      [&](std::size_t index) {
        planned.push_back(index);
        if (index >= p.jobs) return false;
        // What a job is depends on the jobs finished when it is claimed.
        kind[index] = static_cast<int>(finished_odd.load() % 2);
        return true;
      },
      [&] {
        return [&](std::size_t index) {
          ahead.start();
          jitter(index, 3);
          if (index % 2 == 1) ++finished_odd;
          return index * 10 + static_cast<std::size_t>(kind[index]);
        };
      },
      [&](std::size_t index, std::size_t result) {
        EXPECT_EQ(result, index * 10 + static_cast<std::size_t>(kind[index]));
        order.push_back(index);
        ++ahead.delivered;
      });
  std::vector<std::size_t> expected(expected_jobs);
  for (std::size_t k = 0; k < expected_jobs; ++k) expected[k] = k;
  EXPECT_EQ(order, expected);
  // Planned once each, in order; the plan is asked once past its end at most.
  ASSERT_GE(planned.size(), expected_jobs);
  EXPECT_LE(planned.size(), expected_jobs + 1);
  for (std::size_t k = 0; k < planned.size(); ++k) EXPECT_EQ(planned[k], k);
  if (p.threads > 1 && p.most_jobs > 1) {
    EXPECT_LE(ahead.most.load(), p.window);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, InOrderPlannedRuns,
                         ::testing::Values(PlanShape{0, 10, 4, 8}, PlanShape{1, 10, 4, 8},
                                           PlanShape{7, 100, 1, 1}, PlanShape{7, 100, 3, 2},
                                           PlanShape{60, 100, 8, 40}, PlanShape{100, 100, 8, 9},
                                           PlanShape{200, 100, 5, 6}, PlanShape{3, 1, 4, 4}),
                         [](const ::testing::TestParamInfo<PlanShape>& info) {
                           return "ends" + std::to_string(info.param.jobs) + "_of" +
                                  std::to_string(info.param.most_jobs) + "_t" +
                                  std::to_string(info.param.threads) + "_w" +
                                  std::to_string(info.param.window);
                         });

TEST(InOrderPlannedRuns, AnErrorBeforeThePlanEndsComesInItsPlace) {
  std::vector<std::size_t> delivered;
  EXPECT_THROW(run_planned_in_order<int>(
                   50, 4, 8, [](std::size_t index) { return index < 30; },
                   [] {
                     return [](std::size_t index) {
                       jitter(index, 5);
                       if (index == 12) throw std::runtime_error("job 12");
                       return 0;
                     };
                   },
                   [&](std::size_t index, int) { delivered.push_back(index); }),
               std::runtime_error);
  std::vector<std::size_t> expected(12);
  for (std::size_t k = 0; k < 12; ++k) expected[k] = k;
  EXPECT_EQ(delivered, expected);
}

// Job `failing` throws; with `slow_first` the jobs before it finish later.
struct Failure {
  std::size_t count;
  unsigned threads;
  std::size_t failing;
  bool slow_first;
};

class InOrderErrors : public ::testing::TestWithParam<Failure> {};

TEST_P(InOrderErrors, JobsBeforeTheErrorAreDeliveredAndNoneAfter) {
  const Failure f = GetParam();
  const std::size_t window = f.threads + 1;
  std::vector<std::size_t> order;
  std::atomic<std::size_t> highest_started{0};
  std::string message;
  try {
    run_in_order<std::size_t>(
        f.count, f.threads, window,
        [&] {
          return [&](std::size_t index) {
            std::size_t seen = highest_started.load();
            while (index > seen && !highest_started.compare_exchange_weak(seen, index)) {
            }
            if (f.slow_first && index < f.failing)
              std::this_thread::sleep_for(std::chrono::milliseconds(10));
            else
              jitter(index, 2);
            if (index == f.failing) throw std::runtime_error("job " + std::to_string(index));
            return index;
          };
        },
        [&](std::size_t index, std::size_t) { order.push_back(index); });
    ADD_FAILURE() << "the error did not come through";
  } catch (const std::runtime_error& e) {
    message = e.what();
  }
  EXPECT_EQ(message, "job " + std::to_string(f.failing));
  std::vector<std::size_t> expected(f.failing);
  for (std::size_t k = 0; k < f.failing; ++k) expected[k] = k;
  EXPECT_EQ(order, expected);
  // Claims stop at the error: nothing beyond what the window allowed then.
  EXPECT_LT(highest_started.load(), f.failing + window);
}

INSTANTIATE_TEST_SUITE_P(Cases, InOrderErrors,
                         ::testing::Values(Failure{10, 1, 4, false}, Failure{10, 4, 4, false},
                                           Failure{10, 4, 4, true}, Failure{50, 8, 0, false},
                                           Failure{50, 8, 5, true}, Failure{50, 3, 49, false},
                                           Failure{30, 2, 7, true}),
                         [](const ::testing::TestParamInfo<Failure>& info) {
                           return "n" + std::to_string(info.param.count) + "_t" +
                                  std::to_string(info.param.threads) + "_fail" +
                                  std::to_string(info.param.failing) +
                                  (info.param.slow_first ? "_slow" : "");
                         });

TEST(InOrderErrorsMore, TheEarliestOfTwoErrorsWinsEvenWhenItComesLater) {
  std::vector<std::size_t> order;
  try {
    run_in_order<int>(
        20, 4, 8,
        [&] {
          return [&](std::size_t index) -> int {
            if (index == 3) {
              std::this_thread::sleep_for(std::chrono::milliseconds(30));
              throw std::runtime_error("three");
            }
            if (index == 5) throw std::runtime_error("five");
            return 0;
          };
        },
        [&](std::size_t index, int) { order.push_back(index); });
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "three");
  }
  EXPECT_EQ(order, (std::vector<std::size_t>{0, 1, 2}));
}

TEST(InOrderErrorsMore, AWorkerThatCannotBeBuiltFailsTheFirstJob) {
  std::vector<std::size_t> order;
  for (unsigned threads : {1u, 4u}) {
    EXPECT_THROW(run_in_order<int>(
                     10, threads, threads,
                     []() -> std::function<int(std::size_t)> {
                       throw std::runtime_error("no workspace");
                     },
                     [&](std::size_t index, int) { order.push_back(index); }),
                 std::runtime_error);
  }
  EXPECT_TRUE(order.empty());
}

TEST(InOrderErrorsMore, AnErrorWhileDeliveringStopsTheWorkers) {
  std::atomic<std::size_t> started{0};
  std::vector<std::size_t> order;
  EXPECT_THROW(run_in_order<int>(
                   100, 4, 5,
                   [&] {
                     return [&](std::size_t index) {
                       ++started;
                       jitter(index, 3);
                       return 0;
                     };
                   },
                   [&](std::size_t index, int) {
                     if (index == 2) throw std::runtime_error("cannot write");
                     order.push_back(index);
                   }),
               std::runtime_error);
  EXPECT_EQ(order, (std::vector<std::size_t>{0, 1}));
  // Index 2 was never consumed, so claims reached at most 2 + window.
  EXPECT_LE(started.load(), 7u);
}

}  // namespace
