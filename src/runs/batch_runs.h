// How a run's sources are grouped into jobs for the threads: one source per
// job, or a batch of foremost sources that streams the edges once
// (search/foremost_batch.h). Every job's sources are handed to the caller
// one by one in source order, as run_sources hands them.
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

#include "graph/graph.h"
#include "runs/source_runs.h"
#include "util/tuning.h"

constexpr std::size_t batch_width = tuning::batch_width;
// Where every source's values are kept (--print, --values), a batch holds
// them all at once until it is written: batches are cut so that those of
// one batch stay within this.
constexpr std::size_t batch_value_bytes = std::size_t{64} << 20;

// Whether the run's sources go in batches: several sources of the foremost
// criterion without walk records and of the default walks (not strict, no
// window), where the batched search applies.
bool runs_in_batches(const Graph& g, const SourceRunSettings& settings);

// One job: g.sources[first .. first + count), as one batch or (count 1) a
// source searched on its own.
struct SourceJob {
  std::size_t first = 0;
  std::size_t count = 1;
  bool batched = false;
};

// What the jobs of a run are, said as the threads claim them: what a job is
// may depend on how earlier ones went.
class JobPlan {
 public:
  virtual ~JobPlan() = default;
  // The most jobs the plan may give.
  virtual std::size_t most_jobs() const = 0;
  // The next job, in job order, or false when there are no more; called
  // under the run's lock.
  virtual bool next(SourceJob& job) = 0;
  // Called on the thread that ran `job`, right after it, with the search
  // time per source (a batch's sources have equal shares).
  virtual void ran(const SourceJob& job, double seconds_per_source) = 0;
};

// Runs the plan's jobs on the settings' threads, calling `finished` once per
// source in the jobs' order (each job's sources in order) with its index in
// g.sources. A thread builds a workspace only when it runs a source on its
// own, and a batch search only when it runs a batch. A batched source's
// search time is an equal share of its batch's measured time.
void run_jobs(const Graph& g, const SourceRunSettings& settings, const SourceFinished& finished, JobPlan& plan);

// Runs g.sources[begin .. end), each on its own, as run_jobs does.
void run_singly(const Graph& g, const SourceRunSettings& settings, const SourceFinished& finished,
                std::size_t begin, std::size_t end);

// The plan of run_probed over `sources` sources: the first alone, then
// batches of `probe_width` while the probe is undecided (narrow batches
// while the single source still runs, single sources once it is done and
// before any batch is), then, once the single source and a probe batch are
// timed, single sources or batches of `widest` (split_batch_width over the
// sources left). Where the other threads' probe batches, widened up to
// tuning::widest_probe_batch (and `widest`), hold every source, they are
// widened so that they do: the run is then the probe's first round.
// With `batch_price` (the expected seconds of a batch of g.sources[first ..
// first + count)), a probe batch that would start after the single source
// is timed is first priced: where its sources are the rest of the run and
// cost less as single searches, or where even full batches would cost more
// per source than the single search, the rest go singly unprobed.
class ProbedJobs : public JobPlan {
 public:
  using BatchPrice = std::function<double(std::size_t first, std::size_t count)>;
  ProbedJobs(std::size_t sources, unsigned threads, std::size_t probe_width, std::size_t widest,
             BatchPrice batch_price = nullptr)
      : n_(sources), threads_(threads), probe_width_(covering_width(sources, threads, probe_width, widest)),
        widest_(widest), batch_price_(std::move(batch_price)) {}
  std::size_t most_jobs() const override { return n_; }
  bool next(SourceJob& job) override;
  void ran(const SourceJob& job, double seconds_per_source) override;

 private:
  enum class Way { undecided, singles, batches };
  void decide();
  bool probe_priced_out(std::size_t count) const;
  static std::size_t covering_width(std::size_t sources, unsigned threads, std::size_t probe_width,
                                    std::size_t widest);

  std::mutex mutex_;  // ran() comes from the threads outside the run's lock
  const std::size_t n_;
  const unsigned threads_;
  const std::size_t probe_width_, widest_;
  const BatchPrice batch_price_;
  std::size_t next_ = 0;
  Way way_ = Way::undecided;
  std::size_t rest_width_ = 1;
  double alone_ = -1;              // the single probe's time, once it is done
  std::size_t probe_batches_ = 0;  // handed out
  double probe_seconds_ = 0;       // of the probe batches done
  std::size_t probed_sources_ = 0;
};

// Runs every source of a batched run (runs_in_batches), as run_jobs does.
// Whether batches pay is measured on the first sources: the first runs
// alone, the next ones in narrow batches (tuning::batch_probe_width), side
// by side on the other threads; until both kinds have been timed, the
// threads go on with narrow batches while the single source runs, and with
// single sources once it is done. The rest then go the way that takes less
// time per source. Every way gives the same values.
void run_probed(const Graph& g, const SourceRunSettings& settings, const SourceFinished& finished);

// Runs g.sources[begin .. end) in batches, on the settings' threads (each
// takes whole batches), as run_jobs does.
void run_source_batches(const Graph& g, const SourceRunSettings& settings, const SourceFinished& finished,
                        std::size_t begin, std::size_t end);

// Sources per batch: the settings' width (the widest by default), fewer
// where every source's values are kept.
std::size_t sources_per_batch(const Graph& g, const SourceRunSettings& settings);

// The expected seconds of a narrow batch of g.sources[first .. first +
// count): the edges it streams at the measured cost per edge
// (tuning::probe_seconds_per_edge_*).
double probe_batch_price(const Graph& g, std::size_t first, std::size_t count);

// The width that gives `threads` threads a batch each where `sources` make
// fewer batches of `widest` than there are threads: `widest` halved while
// the narrower batches still number no more than the threads, down to
// tuning::narrowest_split_batch. A narrow batch costs more per source but
// far less than a wide one in all (its lanes' state fits a core's cache).
std::size_t split_batch_width(std::size_t sources, unsigned threads, std::size_t widest);
