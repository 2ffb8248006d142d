#include "import/import_write.h"

#include <vector>

namespace {
// Collects text and writes it in large blocks.
class Writer {
 public:
  explicit Writer(OutputFile& out) : out_(out), buffer_(1 << 20) {}
  ~Writer() = default;

  void number(std::int64_t x) {
    if (pos_ + 24 > buffer_.size()) flush();
    pos_ = static_cast<std::size_t>(put_number(buffer_.data() + pos_, x) - buffer_.data());
  }
  // Room for `n` more bytes, written through the pointer and then finished
  // with done().
  char* room(std::size_t n) {
    if (pos_ + n > buffer_.size()) flush();
    return buffer_.data() + pos_;
  }
  void done(const char* end) { pos_ = static_cast<std::size_t>(end - buffer_.data()); }

  static char* put_number(char* p, std::int64_t x) {
    static const char pairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    std::uint64_t m = x < 0 ? 0 - static_cast<std::uint64_t>(x) : static_cast<std::uint64_t>(x);
    if (x < 0) *p++ = '-';
    // Digits written from the end straight into place.
    int n = 1;
    for (std::uint64_t rest = m; rest >= 10; rest /= 10) ++n;
    char* d = p + n;
    while (m >= 100) {
      const std::size_t k = static_cast<std::size_t>(m % 100) * 2;
      m /= 100;
      *--d = pairs[k + 1];
      *--d = pairs[k];
    }
    if (m >= 10) {
      *--d = pairs[m * 2 + 1];
      *--d = pairs[m * 2];
    } else {
      *--d = static_cast<char>('0' + m);
    }
    return p + n;
  }
  void put(char c) {
    if (pos_ == buffer_.size()) flush();
    buffer_[pos_++] = c;
  }
  void text(const std::string& s) {
    for (char c : s) put(c);
  }
  void flush() {
    out_.write(buffer_.data(), pos_);
    pos_ = 0;
  }

 private:
  OutputFile& out_;
  std::vector<char> buffer_;
  std::size_t pos_ = 0;
};

void write_edge(Writer& w, std::int32_t u, std::int32_t v, std::int64_t t, std::int32_t weight) {
  char* p = w.room(4 * 21);
  p = Writer::put_number(p, u);
  *p++ = ' ';
  p = Writer::put_number(p, v);
  *p++ = ' ';
  p = Writer::put_number(p, t);
  *p++ = ' ';
  p = Writer::put_number(p, weight);
  *p++ = '\n';
  w.done(p);
}
}  // namespace

void write_edge_list(const EdgeImporter& edges, const std::vector<std::uint64_t>& order,
                     OutputFile& out) {
  Writer w(out);
  w.number(edges.vertex_count());
  w.put(' ');
  w.number(edges.edge_count());
  w.put(' ');
  w.number(edges.vertex_count());
  w.put('\n');
  const std::int64_t shift = edges.time_shift();
  const bool both = edges.symmetric();
  auto write = [&](const ImportedEdge& e) {
    const std::int64_t t = e.t + shift;
    write_edge(w, e.u, e.v, t, e.w);
    if (both && e.u != e.v) write_edge(w, e.v, e.u, t, e.w);
  };
  if (order.empty()) {
    for (std::size_t i = 0; i < edges.stored_edges(); ++i) write(edges.edge(i));
  } else {
    // The edges are gathered at random: fetch some ahead.
    constexpr std::size_t ahead = 16;
    for (std::size_t i = 0; i < order.size(); ++i) {
      if (i + ahead < order.size()) __builtin_prefetch(&edges.edge(order[i + ahead] & 0xFFFFFFFFu));
      write(edges.edge(order[i] & 0xFFFFFFFFu));
    }
  }
  w.flush();
}

void write_id_map(const EdgeImporter& edges, OutputFile& out) {
  Writer w(out);
  for (std::int64_t id = 0; id < edges.vertex_count(); ++id) {
    w.number(id);
    w.put(' ');
    w.text(edges.ids().original(id));
    w.put('\n');
  }
  w.flush();
}
