#include "driver/source_runs.h"

#include <charconv>
#include <memory>

#include "driver/threads.h"
#include "util/in_order.h"
#include "util/timer.h"

namespace {

void append_number(std::string& out, long long value) {
  char digits[24];
  const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, r.ptr);
}

// Rebuilds, times and optionally prints a walk to every reached vertex. The
// time of a walk includes printing it, as on a single thread.
void rebuild_walks(Workspace& w, int source, bool print, SourceOutput& o) {
  Timer t;
  int num_cycle = 0;
  for (int j = 0; j < w.graph.original_V; ++j) {
    if (j == source || is_unreached(w.arr_time[j])) continue;
    t.start();
    w.pathing(j, source);
    if (print) append_path(o.text, w.path);
    t.stop();
    o.result.walk_times.push_back(t.GetRuntime());
    if (w.cycle != 0) {
      ++num_cycle;
      w.cycle = 0;
    }
  }
  o.result.cycles = num_cycle;
}

}  // namespace

void append_optimum_values(std::string& out, const Workspace& w) {
  for (int i = 0; i < w.graph.original_V; ++i) {
    out += "i: ";
    append_number(out, i);
    out += " opt: ";
    append_number(out, w.arr_time[i]);
    out += '\n';
  }
}

void append_path(std::string& out, const std::vector<int>& path) {
  out += "Path: \n";
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (i > 0) out += "->";
    append_number(out, path[i]);
  }
  out += '\n';
}

SourceOutput run_one_source(Workspace& w, const SourceRunSettings& s, int source) {
  SourceOutput o;
  if (s.criterion != nullptr) {
    o.result = run_source(w, *s.criterion, source);
  } else {
    o.result.source = source;
    o.result.visited = w.count_visited();
  }
  if (s.keep_values)
    o.values.assign(w.arr_time.begin(), w.arr_time.begin() + w.graph.original_V);
  if (s.print) append_optimum_values(o.text, w);
  if (s.backtracking) rebuild_walks(w, source, s.print, o);
  return o;
}

void run_sources(const Graph& g, const SourceRunSettings& s, const SourceFinished& finished) {
  // Built on the thread that uses it, when it gets its first source.
  auto make_worker = [&g, &s] {
    auto w = std::make_unique<Workspace>(g);
    if (s.criterion != nullptr) w->set_criterion(*s.criterion, s.weights);
    return [&g, &s, w = std::move(w)](std::size_t index) {
      return run_one_source(*w, s, g.sources[index]);
    };
  };
  run_in_order<SourceOutput>(g.sources.size(), s.threads, source_window(s.threads), make_worker,
                             [&](std::size_t index, SourceOutput& o) { finished(index, o); });
}
