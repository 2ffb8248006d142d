#include "runs/batch_runs.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "graph/limits.h"
#include "runs/threads.h"
#include "search/foremost_batch.h"
#include "util/in_order.h"
#include "util/timer.h"

bool runs_in_batches(const Graph& g, const SourceRunSettings& s) {
  // The batched search knows only the default walks: strict walks and
  // windows run one source at a time.
  return s.criterion != nullptr && s.criterion->search == Search::foremost && !s.backtracking &&
         !g.backtracking && g.sources.size() > 1 && !s.model.strict && !s.model.windowed() &&
         ForemostBatch::applies(g.time_major, g.dwell_time, g.backtracking);
}

std::size_t sources_per_batch(const Graph& g, const SourceRunSettings& s) {
  const std::size_t widest = s.batch_width > 0 ? std::min(s.batch_width, batch_width) : batch_width;
  if (!s.print && !s.keep_values) return widest;
  const std::size_t per_source = std::max<std::size_t>(1, static_cast<std::size_t>(g.original_V) * sizeof(long long));
  return std::clamp<std::size_t>(batch_value_bytes / per_source, 1, widest);
}

namespace {

// One batch's sources, their values when kept, in source order.
using BatchOutput = std::vector<SourceOutput>;

// One thread's batches: its search, and its own tally of the first reaches
// it finds, added to the run's when the thread is done with its batches.
struct BatchWorker {
  ForemostBatch search;
  ReachTally tally;
  ReachTally* run_tally = nullptr;
  std::mutex* merging = nullptr;
  BatchWorker(ReachTally* into, std::mutex* lock) : run_tally(into), merging(lock) {
    if (run_tally != nullptr) tally.size_for(run_tally->size());
  }
  BatchWorker(const BatchWorker&) = delete;
  BatchWorker& operator=(const BatchWorker&) = delete;
  ~BatchWorker() {
    if (run_tally == nullptr) return;
    std::lock_guard<std::mutex> lock(*merging);
    run_tally->merge(tally);
  }
};

BatchOutput run_batch(BatchWorker& worker, const Graph& g, const SourceRunSettings& s, std::size_t first,
                      std::size_t count) {
  const bool values = s.print || s.keep_values;
  BatchOutput out(count);
  BatchLane lanes[ForemostBatch::max_lanes];
  for (std::size_t l = 0; l < count; ++l) {
    SourceOutput& o = out[l];
    o.result.source = g.sources[first + l];
    o.result.ran = true;
    // The values go straight to the caller's array unless the text or the
    // output wants them here too.
    long long* into = nullptr;
    if (values) {
      o.values.assign(static_cast<std::size_t>(g.original_V), infinity);
      into = o.values.data();
    } else if (s.values_into) {
      into = s.values_into(first + l);
      std::fill(into, into + g.original_V, static_cast<long long>(infinity));
    }
    lanes[l] = BatchLane{o.result.source, into, 0};
  }
  Timer t;
  t.start();
  worker.search.run(g.time_major, g.dwell_time, g.original_V, lanes, count,
                    s.per_vertex != nullptr ? &worker.tally : nullptr);
  t.stop();
  // The report and the per-source file keep search times at the timer's
  // own single precision.
  const double share = static_cast<float>(t.GetRuntime() / static_cast<double>(count));
  for (std::size_t l = 0; l < count; ++l) {
    out[l].result.run_time = share;
    out[l].result.visited = lanes[l].visited;
    if (values && s.values_into)
      std::copy(out[l].values.begin(), out[l].values.end(), s.values_into(first + l));
  }
  return out;
}

}  // namespace

void run_source_batches(const Graph& g, const SourceRunSettings& s, const SourceFinished& finished,
                        std::size_t begin, std::size_t end) {
  const std::size_t width = sources_per_batch(g, s);
  const std::size_t batches = (end - begin + width - 1) / width;
  std::mutex merging;
  auto make_worker = [&g, &s, begin, end, width, &merging] {
    auto worker = std::make_unique<BatchWorker>(s.per_vertex, &merging);
    return [&g, &s, begin, end, width, worker = std::move(worker)](std::size_t batch) {
      const std::size_t first = begin + batch * width;
      return run_batch(*worker, g, s, first, std::min(width, end - first));
    };
  };
  run_in_order<BatchOutput>(batches, s.threads, source_window(s.threads), make_worker,
                            [&](std::size_t batch, BatchOutput& out) {
                              for (std::size_t l = 0; l < out.size(); ++l) {
                                SourceOutput& o = out[l];
                                // The text is made as it is written: one source's at a time.
                                if (s.print) append_optimum_values(o.text, o.values.data(), o.values.size());
                                if (!s.keep_values) std::vector<long long>().swap(o.values);
                                finished(begin + batch * width + l, o);
                                o = SourceOutput{};
                              }
                            });
}
