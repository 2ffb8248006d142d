#include "runs/source_runs.h"

#include <algorithm>
#include <charconv>
#include <ostream>

#include "runs/batch_runs.h"
#include "walks/timed_walk.h"
#include "walks/walks.h"
#include "util/timer.h"

namespace {

// Text held back before it is written through, with one thread.
constexpr std::size_t text_chunk = std::size_t{1} << 20;

// Writes the text so far to `out`, when there is one and the text has grown
// past a chunk.
void pass_on(std::string& text, std::ostream* out) {
  if (out == nullptr || text.size() < text_chunk) return;
  out->write(text.data(), static_cast<std::streamsize>(text.size()));
  text.clear();
}

void append_number(std::string& out, long long value) {
  char digits[24];
  const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, r.ptr);
}

// The cycle counter's pass over the walks of every reached target; returns
// how many of them have a cycle.
int count_cycles(Workspace& w, int source) {
  // Nearly always every target has a walk: the counter then takes the
  // targets as they are, instead of a copy written first.
  const std::size_t n = w.walk_targets.size();
  std::size_t i = 0;
  while (i < n && w.f_time[static_cast<std::size_t>(w.walk_targets[i])] != infinity) ++i;
  if (i == n)
    return w.cycle_counter.count(w.predecessor, w.backtracking_opt, w.walk_targets, source,
                                 w.graph.V);
  w.walk_with_path.assign(w.walk_targets.begin(), w.walk_targets.begin() + static_cast<std::ptrdiff_t>(i));
  for (; i < n; ++i) {
    const int j = w.walk_targets[i];
    if (w.f_time[static_cast<std::size_t>(j)] != infinity) w.walk_with_path.push_back(j);
  }
  return w.cycle_counter.count(w.predecessor, w.backtracking_opt, w.walk_with_path, source,
                               w.graph.V);
}

// A share of a timed span, held at the timer's own precision: the per-source
// file keeps walk times at that precision, and its figures must be the
// report's.
double timer_precision(double seconds) { return static_cast<float>(seconds); }

// Whether the walks of the last count are long enough against its states
// for the layout to pay: estimated from a sample of walks spread over the
// targets, followed side by side.
bool layout_pays(Workspace& w, int source) {
  walks::CycleCounter& counter = w.cycle_counter;
  const std::size_t targets = counter.has_cycle().size();
  const std::size_t m = std::min(targets, tuning::walk_layout_sample);
  if (m == 0) return false;
  static_assert(tuning::walk_layout_sample <= walks::CycleCounter::side_by_side,
                "the sample is followed in one group");
  std::size_t ks[walks::CycleCounter::side_by_side];
  int any_target[walks::CycleCounter::side_by_side] = {};
  for (std::size_t i = 0; i < m; ++i) ks[i] = i * targets / m;
  counter.walks_with_stop(w.predecessor, ks, any_target, m, source, w.cycle_paths, w.cycle_visits);
  std::size_t hops = 0;
  for (std::size_t i = 0; i < m; ++i) hops += w.cycle_paths[i].size();
  const double estimate = static_cast<double>(hops) * static_cast<double>(targets) / static_cast<double>(m);
  return estimate > tuning::walk_layout_hops_per_state * static_cast<double>(counter.states());
}

// Prints a walk to every reached vertex. One pass of the cycle counter
// finds every walk's chain of states at once. Where the walks are long, the
// chains are then laid out with their texts, and a walk's text is copied
// from there, a few runs per walk. Where they are short, and for a walk
// whose chain runs round forever, the walk is followed state by state with
// pathing's stop after more visits of a vertex than it has records, side by
// side with the others of its group: either way instead of a binary search
// in scattered records per hop. Walks are printed in groups; each walk's
// time is an equal share of its group's plus one of the pass, so the
// report still has one time per walk.
void print_walks(Workspace& w, int source, SourceOutput& o, std::ostream* text_out) {
  if (w.walk_targets.empty()) return;
  Timer t;
  t.start();
  o.result.cycles = count_cycles(w, source);
  const bool laid_out = layout_pays(w, source);
  if (laid_out) w.cycle_counter.lay_out_walks();
  t.stop();
  const double share = t.GetRuntime() / static_cast<double>(w.walk_targets.size());
  constexpr std::size_t group = walks::CycleCounter::side_by_side;
  const std::size_t n = w.walk_targets.size();
  std::size_t k = 0;  // index in walk_with_path of the next target with a walk
  for (std::size_t first = 0; first < n; first += group) {
    t.start();
    const std::size_t end = std::min(n, first + group);
    // The counter's indices and targets of the group's walks to follow.
    std::size_t follow_ks[group];
    int follow_targets[group];
    std::size_t followed = 0;
    std::size_t kk = k;
    for (std::size_t i = first; i < end; ++i) {
      const int j = w.walk_targets[i];
      if (w.f_time[static_cast<std::size_t>(j)] == infinity) continue;
      if (!laid_out || !w.cycle_counter.has_text(kk)) {
        follow_ks[followed] = kk;
        follow_targets[followed++] = j;
      }
      ++kk;
    }
    w.cycle_counter.walks_with_stop(w.predecessor, follow_ks, follow_targets, followed, source,
                                    w.cycle_paths, w.cycle_visits);
    // Then the group is printed in order.
    std::size_t d = 0;
    for (std::size_t i = first; i < end; ++i) {
      const int j = w.walk_targets[i];
      if (w.f_time[static_cast<std::size_t>(j)] == infinity) {
        w.path.clear();  // pathing's empty walk
        walks::append_path(o.text, w.path);
        continue;
      }
      if (laid_out && w.cycle_counter.has_text(k))
        w.cycle_counter.append_text(k, j, source, o.text);
      else
        walks::append_path(o.text, w.cycle_paths[d++]);
      ++k;
    }
    t.stop();
    const double each = timer_precision(t.GetRuntime() / static_cast<double>(end - first) + share);
    o.result.walk_times.add(each, end - first);
    pass_on(o.text, text_out);
  }
  w.cycle = 0;
}

// Counts the reached vertices whose rebuilt walk has a cycle, in one pass
// over the records instead of a rebuild per walk. The pass is timed as a
// whole; each walk gets an equal share, so the report still has one time
// per walk.
void count_cycle_walks(Workspace& w, int source, SourceResult& r) {
  Timer t;
  t.start();
  r.cycles = count_cycles(w, source);
  t.stop();
  const double share = timer_precision(t.GetRuntime() / static_cast<double>(w.walk_targets.size()));
  r.walk_times.add(share, w.walk_targets.size());
}

// The walks of one source: printed, or only their cycles counted.
void rebuild_walks(Workspace& w, int source, bool print, SourceOutput& o, std::ostream* text_out) {
  w.walk_targets.clear();
  for (int j = 0; j < w.graph.original_V; ++j)
    if (j != source && !is_unreached(w.values[static_cast<std::size_t>(j)]))
      w.walk_targets.push_back(j);
  o.result.cycles = 0;
  if (print)
    print_walks(w, source, o, text_out);
  else if (!w.walk_targets.empty())
    count_cycle_walks(w, source, o.result);
}

// One row per edge of the timed walk to every target -p rebuilt a walk to,
// hops counted from 1 at the source; passed on to `out`, when given, a chunk
// at a time.
void append_walk_rows(const Workspace& w, int source, std::string& rows,
                      const std::function<void(std::string&)>* out) {
  std::vector<WalkStep> steps;
  for (const int target : w.walk_targets) {
    timed_walk(w, target, source, steps);
    for (std::size_t k = 0; k < steps.size(); ++k) {
      for (const long long x : {static_cast<long long>(source), static_cast<long long>(target),
                                static_cast<long long>(k + 1), static_cast<long long>(steps[k].tail),
                                static_cast<long long>(steps[k].head)}) {
        append_number(rows, x);
        rows += ',';
      }
      append_number(rows, steps[k].time);
      rows += '\n';
    }
    if (out != nullptr && rows.size() >= text_chunk) (*out)(rows);
  }
}

}  // namespace

void append_optimum_values(std::string& out, const long long* values, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    out += "i: ";
    append_number(out, static_cast<long long>(i));
    out += " opt: ";
    append_number(out, values[i]);
    out += '\n';
  }
}

void append_optimum_values(std::string& out, const Workspace& w) {
  append_optimum_values(out, w.values.data(), static_cast<std::size_t>(w.graph.original_V));
}

SourceOutput run_one_source(Workspace& w, const SourceRunSettings& s, int source,
                            std::ostream* text_out) {
  SourceOutput o;
  run_one_source(w, s, source, text_out, o);
  return o;
}

void run_one_source(Workspace& w, const SourceRunSettings& s, int source, std::ostream* text_out,
                    SourceOutput& o) {
  RepeatedValues walk_times = std::move(o.result.walk_times);
  walk_times.clear();
  o.result = SourceResult{};
  o.result.walk_times = std::move(walk_times);
  o.text.clear();
  o.values.clear();
  o.walk_rows.clear();
  if (s.criterion != nullptr) {
    SourceResult searched = run_source(w, *s.criterion, source);
    searched.walk_times = std::move(o.result.walk_times);  // the room kept above
    o.result = std::move(searched);
  } else {
    o.result.source = source;
    o.result.visited = w.count_visited();
  }
  if (s.keep_values)
    o.values.assign(w.values.begin(), w.values.begin() + w.graph.original_V);
  if (s.print) append_optimum_values(o.text, w);
  pass_on(o.text, text_out);
  if (s.backtracking) rebuild_walks(w, source, s.print, o, text_out);
  if (s.backtracking && s.walks) {
    // Streamed only where the text is: with one thread, in source order.
    const bool stream = text_out != nullptr && s.walk_rows_out;
    append_walk_rows(w, source, o.walk_rows, stream ? &s.walk_rows_out : nullptr);
  }
}

void run_sources(const Graph& g, const SourceRunSettings& s, const SourceFinished& finished) {
  if (runs_in_batches(g, s))
    run_probed(g, s, finished);
  else
    run_singly(g, s, finished, 0, g.sources.size());
}
