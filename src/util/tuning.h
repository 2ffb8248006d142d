// Every tuning threshold of the searches, the step layout and the sorts, in
// one place: what each decides, and where bench/README.md has the
// measurement that set it ("bench: section"). They change speed only, never
// a result: a test may set none of them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tuning {

// ---- Fetching ahead --------------------------------------------------------

// How many entries ahead in a list of vertices (a step's tails, its settled
// vertices) their per-vertex data is fetched. bench: "What bounds the
// search" (prefetching a few entries ahead), and "Label-setting search".
constexpr std::size_t fetch_distance = 16;

// How many of the next step's vertices are fetched with each vertex this
// step reads: a step holds too few vertices for a distance within it to
// hide the loads. bench: "Latest (2026-12-31, second round)", what did not
// pay (once per vertex instead of twice: noise).
constexpr int next_step_fetches = 2;

// The plain steps fetch the fronts ahead only where all fronts take more
// than about what stays in the first cache levels beside a step's arrays.
// bench: "Latest (2026-12-31, second round)", what changed.
constexpr std::size_t fetch_fronts_above = std::size_t{64} << 10;

// The ceiling steps fetch the next step's fronts a step ahead only where the
// fronts take more than this (8 MB of them on the 1M-vertex graph paid;
// below it cost more than it saved). bench: "Latest (2026-12-31, second
// round)", what changed.
constexpr std::size_t fetch_next_fronts_above = std::size_t{4} << 20;

// The step layout's build fetches the marks of the vertices this many edges
// ahead. Not measured apart: the distance of the searches' lists.
constexpr std::size_t layout_fetch_distance = 16;

// ---- Layout of a run's state ------------------------------------------------

// With records and labels that never run out, each value lies beside its
// front while fronts and values together take at most this (on g20m, 16 MB,
// beside was 3-7 % slower). bench: "Latest (2026-12-31, second round)".
constexpr std::size_t values_beside_fronts_up_to = std::size_t{8} << 20;

// Labels that can run out: a vertex's first ring in the label store holds
// 2^this labels (it doubles when full). bench: "Bounded label criteria".
constexpr std::uint32_t first_label_ring_log = 1;

// ---- Choices of a step ------------------------------------------------------

// Labels that can run out: where fewer than one in this many of a step's
// tails may hold a usable label, those few are looked up among the tails
// instead of reading every tail's state. bench: "Label-setting search"
// (only a few vertices hold labels that may still be usable).
constexpr std::size_t live_lookup_ratio = 16;

// Under waiting charges a plain step where at most one in this many tails
// has an edge to a tail keeps the per-edge turn test; others relax every
// tail once in index order first. bench: "Before that (2026-12-31, first
// round)", what changed (steps where few tails reach tails).
constexpr std::uint32_t few_chain_tails_ratio = 8;

// A waiting step relaxes its edges without a branch when the step before
// listed more than one vertex per this many edges (whether an arrival
// counts is no pattern a predictor learns where many do).
// Not recorded in bench/README.md.
constexpr std::uint32_t branchless_edges_per_vertex = 4;

// An IdSet up to this many indices scans one level of bits from the lowest
// word that may hold one; above, it keeps three levels. Not measured apart:
// a step's turns mostly come in id order, which one level serves.
constexpr std::size_t id_set_flat_up_to = 4096;

// ---- The foremost search ----------------------------------------------------

// With dwell bounds, each step wakes its entries or scans its edges: waking
// one entry (its loads, the search for its next step, the list) costs about
// as much as scanning this many edges. On SFHH, where the state stays in
// cache, 16 woke too many unbounded (1.4x the time of 32 to 256); on g20m 16
// to 128 were alike at bounds 10 to 1000. bench: "Results (2027-01-05)",
// what changed in the foremost search.
constexpr std::uint64_t foremost_entry_in_edges = 64;

// A scan goes back to entries only when they cost less than 1/this of the
// step's edges: leaving renews the entries of every vertex raised during it.
// Not measured apart.
constexpr std::uint64_t foremost_scan_hysteresis = 2;

// A scan counts the groups that could leave (its estimate of the entries)
// at every this many steps only: counting at every step cost a fifth of an
// in-cache scan on SFHH. bench: "Results (2027-01-05)".
constexpr std::uint64_t foremost_count_every = 8;

// A scan without its log of raises streams at least V / this edges before
// it may stop: stopping then passes over every vertex. Not measured apart
// (a sequential read of a vertex costs a fraction of a scanned edge).
constexpr std::uint64_t foremost_scan_edges_per_vertex = 1;

// A scanned step goes in chunks of this many edges, each listing its
// leaving heads before raising them (see scan_step). Not measured apart
// yet.
constexpr std::uint32_t foremost_scan_chunk = 128;

// A mispredicted branch costs about as much as listing this many edges in
// a chunk: a step goes in chunks when it saves more mispredictions than
// its edges / this. Not measured apart: with it the choice matched the
// faster of the two ways forced at every step on g5m and g20m, bounds 100
// to unbounded. bench: "Foremost at one pass at every bound".
constexpr std::uint64_t foremost_mispredict_in_edges = 16;

// ... and only where the deadlines take more than this many bytes: where
// they stay in the nearest cache the passes cost more than they save
// (SFHH, 403 vertices: chunks at every step 1.4-1.8x the plain loop at
// bounds 100 to unbounded; g5m, 250,000 vertices of 1-2 bytes: 0.45-0.9x).
// bench: "Foremost at one pass at every bound".
constexpr std::size_t foremost_chunks_from_bytes = std::size_t{64} << 10;

// The log of a scan's raises drops the ones older than the longest bound
// once they are more than this many and most of the log. Not measured apart.
constexpr std::size_t foremost_log_drop_from = std::size_t{1} << 16;

// The exact search (with records) scans from the step where more than one
// vertex in this many has an entry, or the entries are more than the edges
// left / the second. bench: "Foremost search".
constexpr std::uint64_t exact_scan_vertices_per_entry = 32;
constexpr std::uint64_t exact_scan_edges_left_per_entry = 4096;

// While the exact search scans a graph whose state does not stay in cache,
// the tails' and heads' state this many edges ahead is fetched. bench:
// "Foremost search".
constexpr std::uint32_t exact_fetch_distance = 32;

// ---- The batched foremost search -------------------------------------------

// Sources per batch: 64 paid best on the benchmark graphs, unbounded and
// bounded. bench: "Batched foremost search" (the widths table).
constexpr std::size_t batch_width = 64;

// A run of many foremost sources measures whether batches pay on its first
// sources: one runs alone, the next ones as a batch of this many, so that a
// run of few sources still has most of them left to run the better way.
// bench: "Batched foremost search", the choice between batches and single
// searches.
constexpr std::size_t batch_probe_width = 8;
// With several threads, the probe batches of the first round are widened up
// to this many sources where that holds every source of the run, so that a
// run of few sources is one round. Not wider: the probe has not yet said
// whether batches pay, and under a short bound a batch of 9 sources on g20m
// took 0.3 s where the single searches took 0.002 s each.
constexpr std::size_t widest_probe_batch = 16;

// A full batch's time per source against that of a probe batch, to weigh the
// probe against the single search: 0.16-0.32 on SFHH, g5m and g20m, bounded
// and not. bench: "Batched foremost search" (the widths table, 64 against 8).
constexpr double full_batch_share = 0.3;

// What a narrow batch costs per edge it streams (from its sources' first
// step to the end), to price the probe batch before it runs: with one
// deadline per source 7-26 ns on g20m (4 sources, -b 1 to -b 10000; the
// upper part of that range, where the single searches are as costly), with
// one bit per source (no bound shorter than the time span) 3.6 ns on g20m
// and 0.6 ns on SFHH (its state stays in cache); the least, since there the
// single searches stream every edge too. bench: "Batched foremost search",
// pricing the probe.
constexpr double probe_seconds_per_edge_deadlines = 20e-9;
constexpr double probe_seconds_per_edge_bits = 0.5e-9;

// Where a run has fewer full batches than threads, its batches are narrowed
// (halved) so that each thread gets one, down to this many sources: on g20m
// one thread's batch of 8 took 0.071 s, of 16 0.094 s, of 32 0.118 s, of
// 64 0.144 s. bench: "Threads".
constexpr std::size_t narrowest_split_batch = 8;

// ---- Threads ---------------------------------------------------------------

// How far the threads may run ahead of the writer: finished jobs wait, in
// order, while a longer one before them still runs. With one job more than
// the threads, 8 threads of fastest on g20m waited 10-20 % of their time
// for the window; with 4 per thread, none. bench: "Threads".
constexpr std::size_t jobs_ahead_per_thread = 4;
// ... and at most this much output waiting (--print text, kept values,
// walks), so that outputs of millions of lines do not pile up.
constexpr std::size_t held_output_bytes = std::size_t{256} << 20;

// ---- Sorts -----------------------------------------------------------------

// Below this many heap keys a comparison sort, else the radix sort. Not
// measured apart: the radix sort's fixed cost of 8 counters of 256.
constexpr std::size_t keys_radix_from = 64;

// A step's vertex ids: an insertion sort up to this many, else the radix
// sort with digits sized to the count (at most layout_digit_bits each).
// Not measured apart (the read-in's figures are in bench: "Before that:
// streamed exact foremost search, flat record store, label search without
// records, read-in").
constexpr std::size_t ids_insertion_up_to = 24;
constexpr unsigned layout_digit_bits = 16;

// The cycle counter's lookups: a comparison sort below this many, else the
// radix sort with digits of at most walk_digit_bits (few buckets stay in
// the cache while the items scatter into them). bench: "Walk rebuild (-p)".
constexpr std::size_t lookups_radix_from = 4096;
constexpr unsigned walk_digit_bits = 12;

// -p --print lays the cycle counter's chains out for copying the walks'
// texts where the walks, estimated from a sample, take more than this many
// hops per state; below it, following each walk costs less than the
// layout's passes over the states. Measured on one source of g20m and g5m:
// following was 8-30 % faster at 15-34 hops per state (unbounded, -b 1000,
// -b 10000), the layout 2x faster at 134 and 3.4x at 735 (-b 100). bench:
// "Walk records (2027-01-05, later)".
constexpr double walk_layout_hops_per_state = 40;
// How many walks that estimate follows.
constexpr std::size_t walk_layout_sample = 32;

}  // namespace tuning
