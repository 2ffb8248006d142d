// Deterministic generator of large synthetic temporal graphs in lindrak's
// edge-list format: header "V E V", then E lines "u v t w" in non-decreasing
// order of t.
//
// Degrees are skewed: tails and heads are drawn from a power law over a
// fixed random relabelling of the vertices, so a few hubs carry many edges
// and most vertices few. Two laws: rank V * x^skew for uniform x (-x, the
// default), or with -z a Zipf-like law, P(rank r) proportional to
// (r + 1)^-alpha, which gives heavier hubs and a connected core that a source
// still reaches much of under a short dwell bound, as in contact and
// message networks. Every time step holds many edges (E / steps on
// average, varying from step to step), and some steps leave a gap in time so
// that not every time value is used. The same arguments always give the same
// file, byte for byte.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// splitmix64: small, fast and the same on every platform.
struct Rng {
  std::uint64_t state;
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // Uniform in [0, 1).
  double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
  std::uint64_t below(std::uint64_t n) { return next() % n; }
};

[[noreturn]] void usage() {
  std::fprintf(stderr,
               "usage: gen_graph [-V vertices] [-E edges] [-T steps] [-s seed] [-x skew | -z alpha] "
               "[-o FILE]\n"
               "defaults: -V 1000000 -E 20000000 -T 50000 -s 1 -x 2.0, output to stdout\n"
               "-z alpha: Zipf-like endpoints, P(rank r) ~ (r+1)^-alpha, 0 <= alpha < 1\n");
  std::exit(2);
}

long long number(const char* text) {
  char* end = nullptr;
  long long v = std::strtoll(text, &end, 10);
  if (end == text || *end != '\0' || v < 1) usage();
  return v;
}

// The -z exponent: in [0, 1).
double zipf_exponent(const char* text) {
  char* end = nullptr;
  const double a = std::strtod(text, &end);
  if (end == text || *end != '\0' || !(a >= 0.0 && a < 1.0)) usage();
  return a;
}

// Buffered writer of decimal integers.
class Writer {
 public:
  explicit Writer(std::FILE* f) : f_(f), buf_(1 << 22) {}
  ~Writer() { flush(); }
  void put(std::uint64_t v, char sep) {
    if (pos_ + 24 > buf_.size()) flush();
    char tmp[24];
    int n = 0;
    do {
      tmp[n++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0);
    while (n > 0) buf_[pos_++] = tmp[--n];
    buf_[pos_++] = sep;
  }
  void flush() {
    if (pos_ > 0 && std::fwrite(buf_.data(), 1, pos_, f_) != pos_) {
      std::perror("gen_graph: write");
      std::exit(1);
    }
    pos_ = 0;
  }

 private:
  std::FILE* f_;
  std::vector<char> buf_;
  std::size_t pos_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  long long V = 1000000, E = 20000000, T = 50000, seed = 1;
  double skew = 2.0;
  double alpha = -1.0;  // the Zipf-like law when set
  const char* out = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (i + 1 >= argc) usage();
    if (std::strcmp(argv[i], "-V") == 0)
      V = number(argv[++i]);
    else if (std::strcmp(argv[i], "-E") == 0)
      E = number(argv[++i]);
    else if (std::strcmp(argv[i], "-T") == 0)
      T = number(argv[++i]);
    else if (std::strcmp(argv[i], "-s") == 0)
      seed = number(argv[++i]);
    else if (std::strcmp(argv[i], "-x") == 0)
      skew = std::atof(argv[++i]);
    else if (std::strcmp(argv[i], "-z") == 0)
      alpha = zipf_exponent(argv[++i]);
    else if (std::strcmp(argv[i], "-o") == 0)
      out = argv[++i];
    else
      usage();
  }
  if (V > 2147483647LL || E > 2147483647LL || T > E || skew < 1.0) usage();

  Rng rng{static_cast<std::uint64_t>(seed) * 0x2545F4914F6CDD1DULL + 7};

  // Random relabelling, so the hubs are spread over the id range.
  std::vector<std::uint32_t> label(static_cast<std::size_t>(V));
  for (long long i = 0; i < V; ++i) label[i] = static_cast<std::uint32_t>(i);
  for (long long i = V - 1; i > 0; --i) std::swap(label[i], label[rng.below(i + 1)]);

  // Rank r = floor(V * x^skew) for uniform x: rank 0 is drawn most often.
  // Zipf-like: the density (r + 1)^-alpha on [0, V) has the distribution
  // function ((r + 1)^k - 1) / ((V + 1)^k - 1) with k = 1 - alpha; a rank is
  // that function's inverse at a uniform x.
  const double k = 1.0 - alpha;
  const double top = std::pow(static_cast<double>(V) + 1.0, k) - 1.0;
  auto rank = [&]() {
    const double x = rng.uniform();
    const double r = alpha < 0.0 ? static_cast<double>(V) * std::pow(x, skew) : std::pow(1.0 + x * top, 1.0 / k) - 1.0;
    return std::min(static_cast<long long>(r), V - 1);
  };
  auto skewed = [&]() { return label[static_cast<std::size_t>(rank())]; };

  // Edges per step: a random share around E / T, at least one, summing to E.
  std::vector<long long> per_step(static_cast<std::size_t>(T), 1);
  long long left = E - T;
  for (long long k = 0; k < T && left > 0; ++k) {
    long long mean = left / (T - k);
    long long n = k + 1 == T ? left : static_cast<long long>(rng.uniform() * 2.0 * mean + 0.5);
    if (n > left) n = left;
    per_step[k] += n;
    left -= n;
  }
  per_step[T - 1] += left;

  std::FILE* f = stdout;
  if (out != nullptr) {
    f = std::fopen(out, "wb");
    if (f == nullptr) {
      std::perror(out);
      return 1;
    }
  }
  {
    Writer w(f);
    w.put(static_cast<std::uint64_t>(V), ' ');
    w.put(static_cast<std::uint64_t>(E), ' ');
    w.put(static_cast<std::uint64_t>(V), '\n');
    std::uint64_t time = 0;
    for (long long k = 0; k < T; ++k) {
      // One step in eight leaves a gap of a few time units before it.
      if (k > 0) time += rng.below(8) == 0 ? 1 + rng.below(4) : 1;
      for (long long i = 0; i < per_step[k]; ++i) {
        std::uint32_t u = skewed();
        std::uint32_t v = skewed();
        // Under the Zipf-like law a hub would meet itself often: draw again.
        if (alpha >= 0.0)
          while (v == u && V > 1) v = skewed();
        if (v == u) v = label[rng.below(static_cast<std::uint64_t>(V))];
        w.put(u, ' ');
        w.put(v, ' ');
        w.put(time, ' ');
        w.put(1 + rng.below(10), '\n');
      }
    }
  }
  if (out != nullptr && std::fclose(f) != 0) {
    std::perror(out);
    return 1;
  }
  return 0;
}
