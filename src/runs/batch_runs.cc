#include "runs/batch_runs.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "graph/limits.h"
#include "runs/threads.h"
#include "search/foremost_batch.h"
#include "search/workspace.h"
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

std::size_t split_batch_width(std::size_t sources, unsigned threads, std::size_t widest) {
  std::size_t width = widest;
  while (width / 2 >= tuning::narrowest_split_batch && (sources + width / 2 - 1) / (width / 2) <= threads)
    width /= 2;
  return width;
}

namespace {

// One job's sources, their values when kept, in source order.
using JobOutput = std::vector<SourceOutput>;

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

JobOutput run_batch(BatchWorker& worker, const Graph& g, const SourceRunSettings& s, std::size_t first,
                      std::size_t count) {
  const bool values = s.print || s.keep_values;
  JobOutput out(count);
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

// What a job's output holds while it waits to be written, roughly, per
// source: the text of --print (an "i: <i> opt: <value>" line per vertex),
// kept values, and with -p a walk time per vertex and the walks themselves.
std::size_t held_bytes_per_source(const Graph& g, const SourceRunSettings& s, bool batched) {
  const std::size_t V = static_cast<std::size_t>(g.original_V);
  std::size_t bytes = sizeof(SourceOutput);
  if (s.print) bytes += V * 20;
  if (s.keep_values || (!batched && s.per_vertex != nullptr)) bytes += V * sizeof(long long);
  if (s.backtracking) bytes += V * (sizeof(double) + (s.print ? 64 : 0) + (s.walks ? 64 : 0));
  return bytes;
}

// One thread's state, built when its first job of each kind comes.
class JobWorker {
 public:
  JobWorker(const Graph& g, const SourceRunSettings& s, const SourceRunSettings& singles, std::mutex* merging,
            SpareOutputs* spares)
      : g_(g), s_(s), singles_(singles), merging_(merging), spares_(spares) {}

  JobOutput run(const SourceJob& job) {
    if (job.batched) {
      if (!batches_) batches_ = std::make_unique<BatchWorker>(s_.per_vertex, merging_);
      return run_batch(*batches_, g_, s_, job.first, job.count);
    }
    JobOutput out;
    out.push_back(run_single(job.first));
    return out;
  }

 private:
  SourceOutput run_single(std::size_t index) {
    if (!workspace_) {
      workspace_ = std::make_unique<Workspace>(g_);
      workspace_->model = s_.model;
      if (s_.criterion != nullptr) workspace_->set_criterion(*s_.criterion, s_.weights);
    }
    Workspace& w = *workspace_;
    // One thread runs the sources one after another on this thread, each
    // written before the next starts: its text may go out as it grows.
    std::ostream* text_out = s_.threads <= 1 ? s_.text_out : nullptr;
    SourceOutput o = spares_->take();
    run_one_source(w, singles_, g_.sources[index], text_out, o);
    if (s_.values_into) std::copy(w.values.begin(), w.values.begin() + g_.original_V, s_.values_into(index));
    if (s_.inspect) s_.inspect(index, w);
    return o;
  }

  const Graph& g_;
  const SourceRunSettings& s_;
  const SourceRunSettings& singles_;
  std::mutex* merging_;
  SpareOutputs* spares_;
  std::unique_ptr<Workspace> workspace_;
  std::unique_ptr<BatchWorker> batches_;
};

// Jobs of `width` sources over g.sources[begin .. end), batched or not.
class EvenJobs : public JobPlan {
 public:
  EvenJobs(std::size_t begin, std::size_t end, std::size_t width, bool batched)
      : next_(begin), end_(end), width_(batched ? std::max<std::size_t>(width, 1) : 1), batched_(batched) {}
  std::size_t most_jobs() const override { return (end_ - next_ + width_ - 1) / width_; }
  bool next(SourceJob& job) override {
    if (next_ >= end_) return false;
    job = SourceJob{next_, std::min(width_, end_ - next_), batched_};
    next_ += job.count;
    return true;
  }
  void ran(const SourceJob&, double) override {}

 private:
  std::size_t next_;
  const std::size_t end_;
  const std::size_t width_;
  const bool batched_;
};

}  // namespace

bool ProbedJobs::next(SourceJob& job) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (next_ >= n_) return false;
  if (way_ == Way::undecided && alone_ >= 0 && probed_sources_ > 0) decide();
  bool batched = way_ == Way::batches;
  std::size_t width = rest_width_;
  if (next_ == 0) {
    batched = false;  // the single probe
  } else if (way_ == Way::undecided) {
    // The single search still running: it is slower than a batch so far,
    // so narrow batches are the better guess; done before any batch:
    // single searches are.
    batched = alone_ < 0 || probe_batches_ == 0;
    width = probe_width_;
    if (batched && alone_ >= 0 && probe_priced_out(std::min(width, n_ - next_))) {
      way_ = Way::singles;
      batched = false;
    }
    if (batched) ++probe_batches_;
  }
  job = SourceJob{next_, batched ? std::min(width, n_ - next_) : 1, batched};
  next_ += job.count;
  return true;
}

void ProbedJobs::ran(const SourceJob& job, double seconds_per_source) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!job.batched && job.first == 0) {
    alone_ = seconds_per_source;
  } else if (job.batched && way_ == Way::undecided) {
    probe_seconds_ += seconds_per_source * static_cast<double>(job.count);
    probed_sources_ += job.count;
  }
}

std::size_t ProbedJobs::covering_width(std::size_t sources, unsigned threads, std::size_t probe_width,
                                       std::size_t widest) {
  if (threads < 2 || sources < 2) return probe_width;
  const std::size_t others = threads - 1;
  const std::size_t cover = (sources - 1 + others - 1) / others;
  return cover <= std::min(widest, tuning::widest_probe_batch) ? std::max(probe_width, cover) : probe_width;
}

bool ProbedJobs::probe_priced_out(std::size_t count) const {
  if (!batch_price_) return false;
  const double in_probe = batch_price_(next_, count) / static_cast<double>(count);
  // The probe is the rest of the run: it only has to beat single searches.
  if (next_ + count >= n_) return alone_ <= in_probe;
  return alone_ <= in_probe * tuning::full_batch_share;
}

void ProbedJobs::decide() {
  const double in_probe = probe_seconds_ / static_cast<double>(probed_sources_);
  way_ = alone_ <= in_probe * tuning::full_batch_share ? Way::singles : Way::batches;
  rest_width_ = split_batch_width(n_ - next_, threads_, widest_);
}

void run_jobs(const Graph& g, const SourceRunSettings& s, const SourceFinished& finished, JobPlan& plan) {
  // A source run on its own keeps its values for the tally, which takes
  // them as the writer gets them; a batch tallies on its thread.
  SourceRunSettings singles = s;
  singles.keep_values = s.keep_values || s.per_vertex != nullptr;
  const std::size_t held = std::max(held_bytes_per_source(g, s, false),
                                    sources_per_batch(g, s) * held_bytes_per_source(g, s, true));
  // Job j as planned; every entry is written once, when the job is claimed.
  std::vector<SourceJob> jobs(plan.most_jobs());
  std::mutex merging;
  SpareOutputs spares(std::max(1u, s.threads));
  auto make_worker = [&g, &s, &singles, &jobs, &plan, &merging, &spares] {
    auto worker = std::make_unique<JobWorker>(g, s, singles, &merging, &spares);
    return [&jobs, &plan, worker = std::move(worker)](std::size_t j) {
      JobOutput out = worker->run(jobs[j]);
      if (!out.empty()) plan.ran(jobs[j], out.front().result.run_time);
      return out;
    };
  };
  run_planned_in_order<JobOutput>(
      jobs.size(), s.threads, source_window(s.threads, held), [&](std::size_t j) { return plan.next(jobs[j]); },
      make_worker, [&](std::size_t j, JobOutput& out) {
        const SourceJob& job = jobs[j];
        for (std::size_t l = 0; l < out.size(); ++l) {
          SourceOutput& o = out[l];
          if (job.batched) {
            // The text is made as it is written: one source's at a time.
            if (s.print) append_optimum_values(o.text, o.values.data(), o.values.size());
          } else if (s.per_vertex != nullptr) {
            // Threads that ran batches add their tallies as they end.
            std::lock_guard<std::mutex> lock(merging);
            s.per_vertex->add_source(o.values.data(), o.values.size());
          }
          if (!s.keep_values) o.values.clear();
          finished(job.first + l, o);
          spares.give_back(o);
        }
      });
}

void run_singly(const Graph& g, const SourceRunSettings& s, const SourceFinished& finished, std::size_t begin,
                std::size_t end) {
  EvenJobs plan(begin, end, 1, false);
  run_jobs(g, s, finished, plan);
}

void run_source_batches(const Graph& g, const SourceRunSettings& s, const SourceFinished& finished,
                        std::size_t begin, std::size_t end) {
  EvenJobs plan(begin, end, split_batch_width(end - begin, s.threads, sources_per_batch(g, s)), true);
  run_jobs(g, s, finished, plan);
}

double probe_batch_price(const Graph& g, std::size_t first, std::size_t count) {
  const TimeMajorEdges& tm = g.time_major;
  std::size_t from = tm.edges();
  for (std::size_t i = first; i < first + count; ++i) {
    const auto src = static_cast<std::uint32_t>(g.sources[i]);
    if (src < static_cast<std::uint32_t>(tm.V) && tm.groups_begin(src) != tm.groups_end(src))
      from = std::min<std::size_t>(from, tm.groups_begin(src)->first_head);
  }
  const double per_edge = ForemostBatch::uses_bits(tm, g.dwell_time) ? tuning::probe_seconds_per_edge_bits
                                                                     : tuning::probe_seconds_per_edge_deadlines;
  return static_cast<double>(tm.edges() - from) * per_edge;
}

void run_probed(const Graph& g, const SourceRunSettings& s, const SourceFinished& finished) {
  const std::size_t widest = sources_per_batch(g, s);
  ProbedJobs plan(g.sources.size(), s.threads, std::min(tuning::batch_probe_width, widest), widest,
                  [&g](std::size_t first, std::size_t count) { return probe_batch_price(g, first, count); });
  run_jobs(g, s, finished, plan);
}
