// Reading the edge list, the dwell-time file and the source file into Graph.
#include <sys/stat.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "search/criteria.h"
#include "util/error.h"
#include "graph/graph.h"
#include "search/record_store.h"
#include "io/header.h"
#include "io/scanner.h"
#include "util/huge_pages.h"

namespace {

int read_int(Scanner& in, std::int64_t lo, std::int64_t hi, const std::string& what) {
  std::int64_t value = 0;
  Scanner::Result r = in.next(lo, hi, value);
  if (r != Scanner::ok) throw input_error(in.path(), in.line(), in.describe(r, what));
  return static_cast<int>(value);
}

// Reads one header number; a value outside [lo, hi] is named with `rule`.
int read_header_number(Scanner& in, const char* name, std::int64_t lo, std::int64_t hi,
                       const std::string& rule, const char* hint = "") {
  std::int64_t value = 0;
  Scanner::Result r = in.next(int32_min, int32_max, value);
  if (r != Scanner::ok)
    throw input_error(in.path(), in.line(),
                      in.describe(r, std::string("header: ") + name));
  if (value < lo || value > hi)
    throw input_error(in.path(), in.line(),
                      std::string("header: ") + name + " " + std::to_string(value) + " " + rule +
                          hint);
  return static_cast<int>(value);
}

// Header counts that do not fit together are most often the first edge of a
// data set as published ("u v t"), which has no header at all.
// Vertices a graph may hold beyond the two each edge can name (isolated
// ones, sources without edges): about 1 GB of per-vertex arrays.
constexpr long long spare_vertices = 1LL << 24;

constexpr const char* converter_hint =
    "; an edge list as published has no header 'V E original_V': convert it with lindrak-import";

// What a file's first bytes say it is when it is compressed, or nullptr.
// Only a regular file is opened again: a pipe's bytes are gone.
const char* compression_of(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  unsigned char magic[6] = {};
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return nullptr;
  const std::size_t n = std::fread(magic, 1, sizeof magic, f);
  std::fclose(f);
  if (n >= 2 && magic[0] == 0x1f && magic[1] == 0x8b) return "gzip-compressed file";
  if (n >= 3 && std::memcmp(magic, "BZh", 3) == 0) return "bzip2-compressed file";
  if (n >= 6 && std::memcmp(magic, "\xFD" "7zXZ\0", 6) == 0) return "xz-compressed file";
  if (n >= 4 && std::memcmp(magic, "PK\x03\x04", 4) == 0) return "zip archive";
  return nullptr;
}

bool is_number(const std::string& token) {
  std::size_t i = token.size() > 0 && (token[0] == '-' || token[0] == '+') ? 1 : 0;
  if (i == token.size()) return false;
  for (; i < token.size(); ++i)
    if (token[i] < '0' || token[i] > '9') return false;
  return true;
}

// The first header number. A file without one is most often a data set as
// published, compressed or not, so the message names the converter.
int read_vertex_count(Scanner& in) {
  try {
    return read_header_number(in, "vertex count", 1, int32_max, "is below 1", converter_hint);
  } catch (const Error& e) {
    if (const char* kind = compression_of(in.path()))
      throw input_error(in.path(), 0,
                        std::string(kind) + "; lindrak -e reads a plain edge " +
                            "list: convert the file with lindrak-import");
    if (in.token().empty() || is_number(in.token())) throw;
    throw input_error(e.file, e.line,
                      e.what + "; the file has no numeric header 'V E original_V': convert it " +
                          "with lindrak-import");
  }
}

// An upper bound on the number of edges a file of this size can hold, so a
// header that promises more does not make us reserve memory for nothing.
std::size_t edges_that_fit(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || st.st_size <= 0) return 0;
  return static_cast<std::size_t>(st.st_size) / 8 + 1;
}
// Lays out steps on a second thread while the reader parses the next ones.
// The reader notes where each step ends and hands the notes over in batches
// (few wake-ups); the edges stay where they were read, and a step is handed
// over only once all its edges are written. The thread stops, unfinished,
// when the reader leaves on an error. Where no thread can be started (a
// process limit), the reader lays out each batch itself as it hands it over.
class StepOverlap {
 public:
  struct StepEnd {
    std::size_t end;  // one past the step's last edge
    int time;
  };
  using LayOut = std::function<void(const Graph::Read* edges, std::size_t begin, const StepEnd&)>;

  explicit StepOverlap(LayOut lay_out) : lay_out_(std::move(lay_out)) {
    try {
      thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
      // No thread: hand_over() lays out each batch on the reader's own.
    }
  }
  ~StepOverlap() {
    if (!thread_.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    work_.notify_one();
    thread_.join();
  }
  StepOverlap(const StepOverlap&) = delete;
  StepOverlap& operator=(const StepOverlap&) = delete;

  // Step ends are handed over once this many edges are waiting.
  static constexpr std::size_t batch_edges = std::size_t{1} << 16;

  void step_ended(const Graph::Read* edges, StepEnd step) {
    pending_.push_back(step);
    if (step.end - handed_ >= batch_edges) hand_over(edges);
  }
  // Waits until every step handed over is laid out, so that the edges may
  // move; the steps noted since go with the next hand-over.
  void wait_idle() {
    if (!thread_.joinable()) return;
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return (queue_.empty() && !busy_) || failed_; });
  }
  // Hands over the rest, waits for the thread and raises what it raised.
  void finish(const Graph::Read* edges) {
    hand_over(edges);
    if (thread_.joinable()) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        closing_ = true;
      }
      work_.notify_one();
      thread_.join();
    }
    if (error_) std::rethrow_exception(error_);
  }

 private:
  void hand_over(const Graph::Read* edges) {
    if (pending_.empty()) return;
    handed_ = pending_.back().end;
    if (!thread_.joinable()) {
      if (!failed_) failed_ = !lay_out_batch(edges, pending_);
      pending_.clear();
      return;
    }
    bool wake = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queue_.insert(queue_.end(), pending_.begin(), pending_.end());
      edges_ = edges;
      wake = waiting_;
    }
    pending_.clear();
    if (wake) work_.notify_one();
  }

  // Lays out the steps of a batch, which follow the last one laid out;
  // false, with the error kept for finish(), when one fails.
  bool lay_out_batch(const Graph::Read* edges, const std::vector<StepEnd>& batch) {
    try {
      for (const StepEnd& step : batch) {
        lay_out_(edges, laid_out_, step);
        laid_out_ = step.end;
      }
      return true;
    } catch (...) {
      error_ = std::current_exception();
      return false;
    }
  }

  void run() {
    std::vector<StepEnd> batch;
    for (;;) {
      const Graph::Read* edges = nullptr;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        busy_ = false;
        idle_.notify_all();
        waiting_ = true;
        work_.wait(lock, [this] { return !queue_.empty() || closing_ || stopping_; });
        waiting_ = false;
        if (stopping_ || queue_.empty()) return;
        batch.swap(queue_);
        edges = edges_;
        busy_ = true;
      }
      if (!lay_out_batch(edges, batch)) {
        std::lock_guard<std::mutex> lock(mutex_);
        failed_ = true;
        busy_ = false;
        idle_.notify_all();
        return;
      }
      batch.clear();
    }
  }

  LayOut lay_out_;
  std::vector<StepEnd> pending_;  // the reader's own
  std::size_t handed_ = 0;        // the reader's own: end of the last step handed over
  std::size_t laid_out_ = 0;      // end of the last step laid out
  std::mutex mutex_;
  std::condition_variable work_, idle_;
  std::vector<StepEnd> queue_;
  const Graph::Read* edges_ = nullptr;
  bool waiting_ = false, busy_ = false, closing_ = false, stopping_ = false, failed_ = false;
  std::exception_ptr error_;
  std::thread thread_;  // last: it starts once everything above is set up
};
}  // namespace

EdgeListHeader read_edge_list_header(Scanner& in, HeaderUse use) {
  EdgeListHeader h;
  if (use == HeaderUse::source_list) {
    // The edge count is read so that a header that is not two integers is
    // refused as the graph reader would; only the vertex count is checked.
    h.V = read_header_number(in, "vertex count", int32_min, int32_max, "");
    const long v_line = in.line();
    h.E = read_header_number(in, "edge count", int32_min, int32_max, "");
    if (h.V < 1)
      throw input_error(in.path(), v_line,
                        "header: vertex count " + std::to_string(h.V) +
                            " is below 1, so there is no vertex to draw");
    return h;
  }
  h.V = read_vertex_count(in);
  const long v_line = in.line();
  h.E = read_header_number(in, "edge count", 1, int32_max, "is below 1", converter_hint);
  // Every vertex takes room in each per-vertex array of a run, so a count
  // far beyond what the edges can name (two each) would cost gigabytes for
  // a few bytes of file: a broken header, refused before anything is made.
  const long long most_vertices = 2LL * h.E + spare_vertices;
  if (h.V > most_vertices)
    throw input_error(in.path(), v_line,
                      "header: vertex count " + std::to_string(h.V) + " is far beyond what " +
                          std::to_string(h.E) + (h.E == 1 ? " edge" : " edges") +
                          " can name: at most " + std::to_string(most_vertices) +
                          " (2 per edge and " + std::to_string(spare_vertices) +
                          " without edges) are read");
  h.original_V = read_header_number(in, "original vertex count", 0, h.V,
                                    "is outside 0 to the vertex count " + std::to_string(h.V),
                                    converter_hint);
  return h;
}

long Graph::line_of_edge(int k) const {
  auto after = std::upper_bound(line_jumps.begin(), line_jumps.end(), k,
                                [](int edge, const LineJump& j) { return edge < j.edge; });
  if (after == line_jumps.begin()) return 0;
  const LineJump& j = *(after - 1);
  return j.line + (k - j.edge);
}

void Graph::read_input(const std::string& edge, bool renumber_times, bool backtrack,
                       const CostPlan& plan) {
  Scanner file(edge, "edge file");
  edge_file = edge;
  const EdgeListHeader header = read_edge_list_header(file, HeaderUse::graph);
  V = header.V;
  dynamic_E = header.E;
  original_V = header.original_V;
  read_graph(file, !renumber_times, backtrack, plan);
  record_begin.clear();
  if (backtrack) record_begin = RecordStore::offsets(most_records(*this));
}

void Graph::read_graph(Scanner& file, bool keep_times, bool backtrack,
                       const CostPlan& plan) {
  fresh(dwell_time, V, 0LL);
  backtracking = backtrack;

  // Only the layout the criterion searches is built: edges by step for the
  // foremost search, the step layout for the label-setting search (step by
  // step while reading), per-tail lists and edges by step without a plan.
  const bool foremost_only = plan.criterion != nullptr && plan.criterion->search == Search::foremost;
  const bool in_order = !foremost_only;
  const bool by_time = plan.criterion == nullptr || foremost_only;
  const std::size_t at_most =
      std::min<std::size_t>(static_cast<std::size_t>(dynamic_E), edges_that_fit(file.path()));
  TimeMajorBuilder time_major_builder;
  if (by_time) time_major_builder.start(V, at_most, time_major);

  // Edges in file order, without their times (each step's first edge is
  // noted instead), their weight in `o` until the costs are prepared.
  std::vector<Read> in_file_order;
  if (in_order) in_file_order.reserve(at_most);
  std::vector<std::size_t> step_begin;
  // A label-setting criterion's step layout is built step by step while
  // reading, each step's costs prepared on the way. Whether a cost fits as
  // an edge of the source depends on the last step's time, so that check
  // waits for the end, helped by each step's smallest and largest cost.
  const Criterion* const stepwise = plan.criterion != nullptr &&
                                            plan.criterion->prepare != nullptr &&
                                            plan.criterion->search == Search::label_setting
                                        ? plan.criterion
                                        : nullptr;
  StepLayoutBuilder step_builder;
  if (stepwise != nullptr) step_builder.start(steps, V, at_most);
  std::vector<std::int32_t> step_cost;
  // A step's smallest and largest cost, or lo = -1 when a cost fails as an
  // edge of another vertex (else all lie in 0 .. infinity-1).
  struct StepCosts {
    std::int32_t lo, hi;
  };
  std::vector<StepCosts> step_costs;
  auto lay_out_step = [&](const Read* edges, std::size_t begin, const StepOverlap::StepEnd& step) {
    const std::size_t n = step.end - begin;
    if (step_cost.size() < n) step_cost.resize(n);
    long long lo = int64_max;
    long long hi = int64_min;
    for (std::size_t i = 0; i < n; ++i) {
      const Read& e = edges[begin + i];
      const long long cost = stepwise->prepare(Edge{e.u, e.v, step.time, e.o, 0}, *plan.weights);
      lo = std::min(lo, cost);
      hi = std::max(hi, cost);
      // Only the low 32 bits are kept; the check refuses the run where
      // they are not the whole cost.
      step_cost[i] = static_cast<int>(cost);
    }
    const bool fails = lo < 0 || hi >= infinity;
    step_costs.push_back(
        {fails ? -1 : static_cast<std::int32_t>(lo), static_cast<std::int32_t>(hi)});
    step_builder.add_step(edges + begin, step_cost.data(), n);
  };
  std::unique_ptr<StepOverlap> overlap;
  if (stepwise != nullptr) overlap = std::make_unique<StepOverlap>(lay_out_step);
  int curr_time = 0;
  int num_timestamps = 0;
  int k = 0;
  long previous_line = 0;
  // The description of the edge being read, built only for a message.
  auto what = [&]() {
    return "edge " + std::to_string(k + 1) + " of " + std::to_string(dynamic_E);
  };
  auto vertex_range = [&]() { return " outside 0 to " + std::to_string(V - 1); };
  auto number = [&](int& x) {
    if (!file.next_int32(x)) x = read_int(file, int32_min, int32_max, what());
  };
  for (; k < dynamic_E; ++k) {
    Read e;
    int time_as_read;
    number(e.u);
    if (file.line() != previous_line + 1 || k == 0) line_jumps.push_back({k, file.line()});
    previous_line = file.line();
    if (e.u < 0 || e.u >= V)
      throw input_error(file.path(), file.line(),
                        what() + ": tail vertex " + std::to_string(e.u) + vertex_range());
    number(e.v);
    if (e.v < 0 || e.v >= V)
      throw input_error(file.path(), file.line(),
                        what() + ": head vertex " + std::to_string(e.v) + vertex_range());
    number(time_as_read);
    // The unreached mark is the largest int, so no edge may carry it.
    if (time_as_read == infinity)
      throw input_error(file.path(), file.line(),
                        what() + ": time " + std::to_string(time_as_read) +
                            " is not below 2147483647, the mark of an unreached vertex");
    number(e.o);
    if (k == 0) {
      curr_time = time_as_read;
      const int stored = keep_times ? time_as_read : 0;
      t_start = stored;
      timestamps.push_back(stored);
      step_begin.push_back(0);
    } else if (time_as_read > curr_time) {
      if (by_time) time_major_builder.end_step(timestamps.back());
      if (overlap)
        overlap->step_ended(in_file_order.data(),
                            {static_cast<std::size_t>(k), timestamps.back()});
      ++num_timestamps;
      curr_time = time_as_read;
      const int stored = keep_times ? time_as_read : num_timestamps;
      timestamps.push_back(stored);
      step_begin.push_back(static_cast<std::size_t>(k));
    } else if (time_as_read < curr_time) {
      throw input_error(file.path(), file.line(),
                        what() + ": time " + std::to_string(time_as_read) +
                            " is earlier than the previous edge's time " + std::to_string(curr_time));
    }
    // The edges move only when the file's size did not bound their number
    // (a pipe); the steps handed over must be laid out first.
    if (overlap && in_file_order.size() == in_file_order.capacity()) overlap->wait_idle();
    if (in_order) in_file_order.push_back(e);
    if (by_time)
      time_major_builder.add(static_cast<std::uint32_t>(e.u), static_cast<std::uint32_t>(e.v));
  }
  t_last = timestamps.back();
  if (overlap) {
    overlap->step_ended(in_file_order.data(), {static_cast<std::size_t>(k), timestamps.back()});
    overlap->finish(in_file_order.data());
    overlap.reset();
    step_builder.finish();
  }
  step_begin.push_back(static_cast<std::size_t>(k));
  if (by_time) {
    time_major_builder.end_step(timestamps.back());
    time_major_builder.finish();
  }
  out_edges.step_of.build(timestamps);

  const Criterion* c = plan.criterion != nullptr && plan.criterion->prepare != nullptr
                           ? plan.criterion
                           : nullptr;
  prepared = c;
  if (stepwise != nullptr) {
    // The first edge in file order whose cost fails: a step holds one when
    // a cost fails as an edge of another vertex, or when its smallest or
    // largest cost does as an edge of the source; only such a step is gone
    // through again, and cost_problem says what fails.
    const long long span = c->source_span != nullptr ? c->source_span(*plan.weights) : 0;
    for (std::size_t s = 0; s + 1 < step_begin.size() && !cost_error; ++s) {
      const int t = timestamps[s];
      long long source_term = 0;
      const bool term_fits =
          !__builtin_mul_overflow(span, static_cast<long long>(t_last) - t, &source_term);
      const StepCosts& sc = step_costs[s];
      const long long step_lo = sc.lo;
      const long long step_hi = sc.hi;
      long long lo = 0;
      long long hi = 0;
      const bool step_fits = step_lo >= 0 && term_fits &&
                             !__builtin_add_overflow(step_lo, source_term, &lo) &&
                             !__builtin_add_overflow(step_hi, source_term, &hi) && lo >= 0 &&
                             hi < infinity;
      if (step_fits) continue;
      for (std::size_t i = step_begin[s]; i < step_begin[s + 1] && !cost_error; ++i) {
        const Read& e = in_file_order[i];
        const long long cost = c->prepare(Edge{e.u, e.v, t, e.o, 0}, *plan.weights);
        long long of_source = 0;
        const bool fits = cost >= 0 && cost < infinity && term_fits &&
                          !__builtin_add_overflow(cost, source_term, &of_source) &&
                          of_source >= 0 && of_source < infinity;
        if (fits) continue;
        const std::string problem = cost_problem(*c, *plan.weights, t, e.o, t_last);
        if (!problem.empty())
          cost_error = input_error(edge_file, line_of_edge(static_cast<int>(i)), problem);
      }
    }
    return;
  }
  if (in_order) build_per_tail_lists(in_file_order, step_begin, plan);
}

void Graph::build_per_tail_lists(const std::vector<Read>& in_file_order,
                                 const std::vector<std::size_t>& step_begin, const CostPlan& plan) {
  // Out-degrees, counted in a loop of their own: the counters are hit at
  // random, and a tight loop keeps many of those misses in flight at once.
  // Every count and offset fits 32 bits since dynamic_E does.
  std::vector<std::uint32_t> fill;
  fresh(fill, static_cast<std::size_t>(V), 0u);
  for (const Read& e : in_file_order) ++fill[static_cast<std::size_t>(e.u)];
  fresh(out_edges.offsets, static_cast<std::size_t>(V) + 1, std::int64_t{0});
  std::uint32_t sum = 0;
  for (std::size_t x = 0; x < static_cast<std::size_t>(V); ++x) {
    const std::uint32_t d = fill[x];
    fill[x] = sum;
    sum += d;
    out_edges.offsets[x + 1] = sum;
  }
  std::vector<Edge>().swap(out_edges.edges);
  out_edges.edges.reserve(in_file_order.size());
  advise_huge(out_edges.edges.data(), in_file_order.size() * sizeof(Edge));
  out_edges.edges.resize(in_file_order.size());
  // The edges go to their lists in file order, so this is also where the
  // criterion's costs are prepared and the first failing edge is found.
  Edge* out = out_edges.edges.data();
  const Criterion* c = prepared;
  for (std::size_t s = 0; s + 1 < step_begin.size(); ++s) {
    const int t = timestamps[s];
    for (std::size_t i = step_begin[s]; i < step_begin[s + 1]; ++i) {
      const Read& e = in_file_order[i];
      Edge edge{e.u, e.v, t, e.o, 0};
      if (c != nullptr) {
        // Only the low 32 bits are kept; the check below refuses the run
        // where they are not the whole cost.
        edge.o = static_cast<int>(c->prepare(edge, *plan.weights));
        if (!cost_error) {
          const std::string problem = cost_problem(*c, *plan.weights, t, edge.w, t_last);
          if (!problem.empty())
            cost_error = input_error(edge_file, line_of_edge(static_cast<int>(i)), problem);
        }
      }
      out[fill[e.u]++] = edge;
    }
  }
}

void Graph::prepare_costs(const Criterion& c, const Weights& weights) {
  prepared = c.prepare != nullptr ? &c : nullptr;
  cost_error.reset();
  if (prepared == nullptr) return;
  for (Edge& e : out_edges.edges) {
    e.o = static_cast<int>(c.prepare(e, weights));
    if (!cost_error) {
      const std::string problem = cost_problem(c, weights, e.t, e.w, t_last);
      if (!problem.empty()) cost_error = input_error(edge_file, 0, problem);
    }
  }
  if (c.search != Search::label_setting) return;
  // The step layout from the per-tail lists: gathered step by step, tails
  // ascending, each tail's edges keep their file order.
  const std::size_t n_steps = timestamps.size();
  std::vector<std::size_t> step_begin(n_steps + 1, 0);
  for (const Edge& e : out_edges.edges)
    ++step_begin[static_cast<std::size_t>(out_edges.step_of(timestamps, e.t)) + 1];
  for (std::size_t s = 0; s < n_steps; ++s) step_begin[s + 1] += step_begin[s];
  std::vector<std::size_t> fill(step_begin.begin(), step_begin.end() - 1);
  std::vector<StepEdge> by_step(out_edges.edges.size());
  for (const Edge& e : out_edges.edges)
    by_step[fill[static_cast<std::size_t>(out_edges.step_of(timestamps, e.t))]++] =
        StepEdge{e.u, e.v, e.o};
  build_step_layout(steps, by_step.data(), step_begin, V);
}

void Graph::dwell_for_file(const std::string& filePath) {
  Scanner file(filePath, "dwell-time file");
  const int num_nodes = read_int(file, int32_min, int32_max, "header: vertex count");
  read_int(file, int32_min, int32_max, "header: mode");
  if (num_nodes != V) {
    std::cout << "Error: #Nodes of file do not correspond to #Nodes in graph!" << std::endl;
    // The line above is the tool's traditional output; say on stderr, too,
    // which file and counts are meant, since the run goes on without them.
    std::cerr << "lindrak: warning: " << filePath << ": the file declares " << num_nodes
              << " vertices but the graph has " << V
              << "; its dwell times are not read and every bound stays 0" << std::endl;
    return;
  }
  for (int i = 0; i < num_nodes; ++i) {
    std::int64_t bound = 0;
    Scanner::Result r = file.next(int64_min, int64_max, bound);
    if (r != Scanner::ok)
      throw input_error(file.path(), file.line(),
                        file.describe(r, "dwell time of vertex " + std::to_string(i) +
                                             " (the file declares " + std::to_string(num_nodes) +
                                             " vertices)"));
    dwell_time[i] = bound;
  }
}

void Graph::dwell_for_number(int x) {
  for (int i = 0; i < original_V; ++i) dwell_time[i] = x;
  for (int i = original_V; i < V; ++i) dwell_time[i] = infinity;
}

void Graph::initial_query(int amount) {
  for (int i = 0; i < amount; ++i) sources.push_back(std::rand() % V);
}

void Graph::initial_file_query(const std::string& filePath) {
  Scanner file(filePath, "source file");
  for (;;) {
    std::int64_t s = 0;
    Scanner::Result r = file.next(int32_min, int32_max, s);
    if (r == Scanner::end_of_file) return;
    if (r != Scanner::ok) throw input_error(file.path(), file.line(), file.describe(r, "source"));
    if (s < 0)
      throw input_error(file.path(), file.line(),
                        "source " + std::to_string(s) + " is negative");
    sources.push_back(static_cast<int>(s % V));
  }
}
