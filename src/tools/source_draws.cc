#include "tools/source_draws.h"

#include <cstdlib>
#include <string>
#include <unordered_map>

#include "util/error.h"

namespace {

// splitmix64: a generator whose sequence is fixed by its definition, unlike
// the standard library's distributions, so a seed names the same sources
// with every compiler.
class SeededGenerator {
 public:
  explicit SeededGenerator(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, n), n > 0, without the bias of a plain modulo.
  std::uint32_t below(std::uint32_t n) {
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % n;
    std::uint64_t x = next();
    while (x >= limit) x = next();
    return static_cast<std::uint32_t>(x % n);
  }

 private:
  std::uint64_t state_;
};

// One draw in [0, n): from the seed, or from the unseeded rand.
std::uint32_t below(std::optional<SeededGenerator>& generator, std::uint32_t n) {
  if (generator) return generator->below(n);
  return static_cast<std::uint32_t>(std::rand()) % n;
}

}  // namespace

std::vector<int> draw_sources(int amount, int input_vertices, const SourceDraw& draw) {
  std::vector<int> sources;
  if (amount <= 0) return sources;
  if (input_vertices <= 0) throw command_line_error("no input vertex to draw sources from");
  if (draw.distinct && amount > input_vertices)
    throw command_line_error("--distinct: " + std::to_string(amount) +
                             " sources asked for, but the graph has " +
                             std::to_string(input_vertices) + " input vertices");
  std::optional<SeededGenerator> generator;
  if (draw.seed) generator.emplace(static_cast<std::uint64_t>(*draw.seed));
  const std::uint32_t n = static_cast<std::uint32_t>(input_vertices);
  sources.reserve(static_cast<std::size_t>(amount));
  if (!draw.distinct) {
    for (int i = 0; i < amount; ++i) sources.push_back(static_cast<int>(below(generator, n)));
    return sources;
  }
  // The first `amount` places of a Fisher-Yates shuffle of 0 .. n-1; only
  // the places moved are stored, so few sources of a big graph cost little.
  std::unordered_map<std::uint32_t, std::uint32_t> moved;
  auto at = [&moved](std::uint32_t i) {
    const auto m = moved.find(i);
    return m == moved.end() ? i : m->second;
  };
  for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(amount); ++i) {
    const std::uint32_t j = i + below(generator, n - i);
    const std::uint32_t picked = at(j);
    moved[j] = at(i);
    sources.push_back(static_cast<int>(picked));
  }
  return sources;
}
