// Random sources beyond the historic unseeded draws: from a seed, the same
// on every run and machine, and without repeats.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

struct SourceDraw {
  std::optional<std::int64_t> seed;  // none: the C library's unseeded rand
  bool distinct = false;             // without repeats
  // Whether the draws are the historic ones: rand() % V, repeats allowed.
  bool historic() const { return !seed && !distinct; }
};

// `amount` sources among the input vertices 0 .. input_vertices-1 (none
// for an amount of 0 or less). Throws a command-line error when distinct
// sources are asked for beyond the vertices there are. Not for historic
// draws, which the readers and the list generator make as they always have.
std::vector<int> draw_sources(int amount, int input_vertices, const SourceDraw& draw);
