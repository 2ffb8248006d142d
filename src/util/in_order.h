// Running independent jobs 0..count-1 on several threads while their results
// are consumed on the calling thread strictly in job order, as if the jobs had
// run one after another.
//
// InOrder is the meeting point: workers claim the next job and submit its
// result (or the exception it raised); the consumer takes the results in
// order. A window bounds how far claims may run ahead of the consumer, so at
// most `window` jobs are claimed but not yet consumed, and memory for
// waiting results stays bounded however unequal the jobs are.
//
// run_in_order() wires InOrder to a set of worker threads;
// run_planned_in_order() does the same for jobs that are only planned as
// they are claimed, when what a job is depends on how earlier ones went.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

template <typename Result>
class InOrder {
 public:
  // `window` >= 1: the most jobs claimed ahead of the consumer.
  InOrder(std::size_t count, std::size_t window)
      : count_(count), window_(window < 1 ? 1 : window), slots_(window_) {}

  InOrder(const InOrder&) = delete;
  InOrder& operator=(const InOrder&) = delete;

  // Worker: the next job to run, in job order. Blocks while the window is
  // full; false once every job is claimed or the run was stopped.
  bool claim(std::size_t& index) {
    return claim(index, [](std::size_t) { return true; });
  }

  // The same where the number of jobs is not known in advance: once the
  // window has room, plan(index) is called, under the queue's lock and in
  // job order, and says whether job `index` exists. The first that does not
  // ends the jobs there.
  template <typename Plan>
  bool claim(std::size_t& index, Plan&& plan) {
    std::unique_lock<std::mutex> lock(mutex_);
    room_.wait(lock, [&] { return stopped_ || next_claim_ >= count_ || next_claim_ < taken_ + window_; });
    if (stopped_ || next_claim_ >= count_) return false;
    if (!plan(next_claim_)) {
      count_ = next_claim_;
      room_.notify_all();
      ready_.notify_one();
      return false;
    }
    index = next_claim_++;
    return true;
  }

  // Worker: the result of a claimed job.
  void submit(std::size_t index, Result result) {
    std::lock_guard<std::mutex> lock(mutex_);
    Slot& s = slots_[index % window_];
    s.result.emplace(std::move(result));
    s.ready = true;
    if (index == taken_) ready_.notify_one();
  }

  // Worker: the job raised `error`. No job is claimed after this one; the
  // jobs before it, all claimed already, still finish and are taken first.
  void submit_error(std::size_t index, std::exception_ptr error) {
    std::lock_guard<std::mutex> lock(mutex_);
    Slot& s = slots_[index % window_];
    s.error = std::move(error);
    s.ready = true;
    stopped_ = true;
    room_.notify_all();
    ready_.notify_one();
  }

  // Consumer: the result of the next job in order, waiting for it to finish.
  // False when all jobs have been consumed. A job's error is rethrown here,
  // in its place in the order, and stops the run. Each take that returns
  // true is followed by consumed() once the result has been used; only then
  // is the job's place in the window free.
  bool take(Result& out) {
    std::unique_lock<std::mutex> lock(mutex_);
    Slot& s = slots_[taken_ % window_];
    ready_.wait(lock, [&] { return s.ready || taken_ >= count_; });
    if (!s.ready) return false;
    if (s.error) {
      stopped_ = true;
      room_.notify_all();
      std::rethrow_exception(s.error);
    }
    out = std::move(*s.result);
    s.result.reset();
    return true;
  }

  void consumed() {
    std::lock_guard<std::mutex> lock(mutex_);
    slots_[taken_ % window_].ready = false;
    ++taken_;
    room_.notify_one();
  }

  // No more claims: the consumer gives up (its own error) or is done.
  void stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
    room_.notify_all();
  }

  // Jobs claimed and not yet consumed; never more than the window.
  std::size_t claimed_ahead() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return next_claim_ - taken_;
  }

 private:
  struct Slot {
    bool ready = false;
    std::optional<Result> result;
    std::exception_ptr error;
  };

  std::size_t count_;  // until a plan ends the jobs, the most there may be
  const std::size_t window_;
  mutable std::mutex mutex_;
  std::condition_variable room_;   // a claim may proceed, or the run stopped
  std::condition_variable ready_;  // the job the consumer waits for is done
  std::vector<Slot> slots_;        // job i lives in slot i % window while claimed
  std::size_t next_claim_ = 0;
  std::size_t taken_ = 0;
  bool stopped_ = false;
};

// Runs jobs 0..count-1 and calls deliver(index, result) on the calling thread
// once per job, in job order. make_worker() is called on a worker's own
// thread before its first job and returns that worker's job runner, a
// callable Result(std::size_t index) that owns the worker's state (so state
// is built only by workers that get a job, in parallel). With one thread or
// fewer than two jobs everything runs on the calling thread.
//
// An exception of job k (or of building its worker) is rethrown after
// jobs 0..k-1 have been delivered; jobs after k are not delivered. An
// exception of deliver stops the run. In both cases the workers finish the
// job they are on, claim no new one, and are joined before the exception
// leaves. `window` bounds the jobs claimed ahead of delivery (see InOrder).
// When no thread can be started at all, the jobs run on the calling thread.
//
// run_planned_in_order() is the same for jobs planned as they are claimed:
// plan(index), called in job order under the run's lock (so it must be
// quick and must not throw), says whether job `index` exists; the first
// that does not ends the jobs. At most `most_jobs` are planned, and no more
// threads start than that.
namespace in_order_detail {
// Every job on the calling thread, one after another.
template <typename Result, typename Plan, typename MakeWorker, typename Deliver>
void run_here(std::size_t most_jobs, Plan& plan, MakeWorker& make_worker, Deliver& deliver) {
  if (most_jobs == 0 || !plan(std::size_t{0})) return;
  auto job = make_worker();
  for (std::size_t i = 0; i == 0 || (i < most_jobs && plan(i)); ++i) {
    Result r = job(i);
    deliver(i, r);
  }
}
}  // namespace in_order_detail

template <typename Result, typename Plan, typename MakeWorker, typename Deliver>
void run_planned_in_order(std::size_t most_jobs, unsigned threads, std::size_t window, Plan plan,
                          MakeWorker make_worker, Deliver deliver) {
  if (threads <= 1 || most_jobs <= 1) {
    in_order_detail::run_here<Result>(most_jobs, plan, make_worker, deliver);
    return;
  }
  if (threads > most_jobs) threads = static_cast<unsigned>(most_jobs);

  InOrder<Result> results(most_jobs, window);
  auto work = [&] {
    std::size_t index = 0;
    std::optional<decltype(make_worker())> job;
    while (results.claim(index, plan)) {
      try {
        if (!job) job.emplace(make_worker());
        results.submit(index, (*job)(index));
      } catch (...) {
        results.submit_error(index, std::current_exception());
      }
    }
  };

  // Joins every started worker on every way out, after stopping the claims.
  struct Crew {
    InOrder<Result>& results;
    std::vector<std::thread> threads;
    ~Crew() {
      results.stop();
      for (std::thread& t : threads) t.join();
    }
  } crew{results, {}};
  crew.threads.reserve(threads);
  for (unsigned t = 0; t < threads; ++t) {
    try {
      crew.threads.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // fewer threads than asked give the same results
    }
  }
  if (crew.threads.empty()) {
    in_order_detail::run_here<Result>(most_jobs, plan, make_worker, deliver);
    return;
  }

  Result r;
  for (std::size_t i = 0; results.take(r); ++i) {
    deliver(i, r);
    results.consumed();
  }
}

template <typename Result, typename MakeWorker, typename Deliver>
void run_in_order(std::size_t count, unsigned threads, std::size_t window, MakeWorker make_worker,
                  Deliver deliver) {
  run_planned_in_order<Result>(count, threads, window, [](std::size_t) { return true; }, std::move(make_worker),
                               std::move(deliver));
}
