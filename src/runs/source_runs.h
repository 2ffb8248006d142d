// Runs every source of a graph, on one thread or several, and hands each
// source's results to the caller in source order, as if the sources had run
// one after another.
#pragma once

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <mutex>
#include <string>
#include <vector>

#include "search/criteria.h"
#include "search/foremost_batch.h"
#include "graph/graph.h"
#include "search/walk_model.h"
#include "search/workspace.h"

// What one source leaves for the writer: its measurements and the text it
// puts on standard output (optimum lines with --print, walks with -p --print).
struct SourceOutput {
  SourceResult result;
  std::string text;
  // Every input vertex's value, when the settings ask to keep them: the
  // workspace that computed them moves on to another source.
  std::vector<long long> values;
  // With SourceRunSettings::walks: "source,target,hop,tail,head,time" rows
  // of every rebuilt walk, in the order -p rebuilds them.
  std::string walk_rows;
};

struct SourceRunSettings {
  const Criterion* criterion = nullptr;  // none for "algo1": no search runs
  Weights weights;
  WalkModel model;  // strict walks, a time window
  bool print = false;
  bool backtracking = false;
  bool keep_values = false;  // copy the values into SourceOutput::values
  bool walks = false;        // with backtracking: fill SourceOutput::walk_rows
  // When given, every source's values are added to it as the source
  // finishes (--per-vertex); sized for the input vertices.
  ReachTally* per_vertex = nullptr;
  unsigned threads = 1;      // sources run at once
  // Sources per batch where foremost runs go in batches; 0 for the widest
  // that the kept values allow.
  std::size_t batch_width = 0;
  // With one thread, where a source's text goes while it grows, so that a
  // source with millions of walks is not held in memory whole; the rest of
  // it is left in SourceOutput::text. Ignored with several threads, whose
  // sources finish out of order.
  std::ostream* text_out = nullptr;
  // The same for the walk rows, with one thread: handed the rows so far
  // whenever they pass a chunk, and expected to take (and clear) them.
  std::function<void(std::string& rows)> walk_rows_out;
  // Where source `index`'s values go (original_V entries), for a caller
  // that holds arrays of its own (the Python module's numpy arrays): the
  // batched foremost search writes them there as it runs, a source run on
  // its own has them copied there from its workspace. Called on the thread
  // that runs the source, once per index. Unlike keep_values, it does not
  // narrow the batches.
  std::function<long long*(std::size_t index)> values_into;
  // Called on the thread that ran source `index`, right after it, with the
  // workspace that still holds its values and records (the Python module
  // rebuilds the walks there). Each index is inspected once, by one
  // thread. Sources run in batches (runs_in_batches in runs/batch_runs.h),
  // which never keep records, have no workspace and are not inspected.
  std::function<void(std::size_t index, const Workspace& w)> inspect;
};

// Called once per source, in source order, on the calling thread.
using SourceFinished = std::function<void(std::size_t index, SourceOutput& output)>;

// Runs g.sources; each thread has a workspace of its own, reused for its
// sources. An error of source k is thrown after sources 0..k-1 have been
// handed over; later sources are not. The graph is only read.
void run_sources(const Graph& g, const SourceRunSettings& settings, const SourceFinished& finished);

// One source on workspace `w` (set to the settings' criterion); its text
// goes to `text_out` as it grows when that is given.
SourceOutput run_one_source(Workspace& w, const SourceRunSettings& settings, int source,
                            std::ostream* text_out = nullptr);
// The same into `out`, whatever it held before: its buffers keep their room.
void run_one_source(Workspace& w, const SourceRunSettings& settings, int source,
                    std::ostream* text_out, SourceOutput& out);

// Sources' outputs handed back once written, for later sources to fill
// (run_one_source into them): their buffers keep their room, so a source
// takes no fresh pages for what one before it had already grown (the
// printed text alone is megabytes per source on large graphs). Holds at
// most `most`, as many as sources run at once; shared by the threads.
class SpareOutputs {
 public:
  explicit SpareOutputs(std::size_t most) : most_(most) {}
  // A spare output, or a new one.
  SourceOutput take() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (spares_.empty()) return SourceOutput{};
    SourceOutput o = std::move(spares_.back());
    spares_.pop_back();
    return o;
  }
  // Takes `o` (left empty) unless enough are held.
  void give_back(SourceOutput& o) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (spares_.size() < most_) spares_.push_back(std::move(o));
    o = SourceOutput{};
  }

 private:
  const std::size_t most_;
  std::mutex mutex_;
  std::vector<SourceOutput> spares_;
};

// "i: <i> opt: <value>" for every input vertex.
void append_optimum_values(std::string& out, const Workspace& w);
// The same lines for values[0 .. n).
void append_optimum_values(std::string& out, const long long* values, std::size_t n);
