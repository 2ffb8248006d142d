#include "import/import_parse.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "util/error.h"

namespace {
constexpr std::int64_t int32_min = -2147483647LL - 1;
constexpr std::int64_t int32_max = 2147483647LL;
// lindrak reads 2147483647 as "unreached": every time must stay below it.
constexpr std::int64_t largest_time = int32_max - 1;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// A field as a message quotes it: its first characters only, so that a
// runaway token (a binary file, a missing line end) cannot flood stderr.
std::string text_of(const char* b, const char* e) {
  constexpr std::ptrdiff_t shown = 40;
  if (e - b <= shown) return std::string(b, e);
  return std::string(b, b + shown) + "...";
}

enum class Parsed { ok, not_integer, too_large };

// The digits [p, end) of a number longer than 18 digits, off the fast path:
// small after all when most are leading zeros, else beyond any 64-bit time
// (only its being all digits matters then).
[[gnu::noinline]] Parsed parse_long_digits(const char* p, const char* end, bool negative,
                                           std::int64_t& value) {
  for (const char* q = p; q < end; ++q)
    if (static_cast<unsigned char>(*q) - static_cast<unsigned>('0') > 9) return Parsed::not_integer;
  while (end - p > 1 && *p == '0') ++p;
  if (end - p > 18) return Parsed::too_large;
  std::uint64_t magnitude = 0;
  for (; p < end; ++p) magnitude = magnitude * 10 + static_cast<unsigned>(*p - '0');
  value = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
  return Parsed::ok;
}

// A decimal integer with an optional sign, the whole field.
Parsed parse_integer(const char* p, const char* end, std::int64_t& value) {
  bool negative = false;
  if (p < end && (*p == '-' || *p == '+')) {
    negative = *p == '-';
    ++p;
  }
  if (p == end) return Parsed::not_integer;
  if (end - p > 18) return parse_long_digits(p, end, negative, value);
  std::uint64_t magnitude = 0;
  for (; p < end; ++p) {
    const unsigned d = static_cast<unsigned char>(*p) - static_cast<unsigned>('0');
    if (d > 9) return Parsed::not_integer;
    magnitude = magnitude * 10 + d;
  }
  value = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
  return Parsed::ok;
}

// A decimal number such as "12.5" or "1.2e9", the whole field.
bool parse_real(const char* p, const char* end, double& value) {
  // from_chars takes a '-' but no '+': one sign at most, either one.
  if (p < end && *p == '+') {
    ++p;
    if (p < end && (*p == '-' || *p == '+')) return false;
  }
  const std::from_chars_result r = std::from_chars(p, end, value);
  return r.ec == std::errc() && r.ptr == end && std::isfinite(value);
}

}  // namespace

ImportFormat format_named(const std::string& name) {
  ImportFormat f;
  if (name == "snap") {
    f.w = 3;
    f.weight_optional = true;
  } else if (name == "konect") {
    f.w = 2;
    f.t = 3;
  } else if (name == "sociopatterns") {
    f.t = 0;
    f.u = 1;
    f.v = 2;
  } else if (name == "csv") {
    f.csv = true;
    f.w = 3;
    f.weight_optional = true;
  } else {
    throw command_line_error("unknown --format '" + name +
                             "' (snap, konect, sociopatterns or csv)");
  }
  return f;
}

void set_columns(ImportFormat& format, const std::string& roles) {
  int u = -1, v = -1, t = -1, w = -1;
  int column = 0;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = roles.find(',', start);
    const std::string role =
        roles.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    int* slot = nullptr;
    if (role == "u") slot = &u;
    else if (role == "v") slot = &v;
    else if (role == "t") slot = &t;
    else if (role == "w") slot = &w;
    else if (role != "_")
      throw command_line_error("--columns: unknown role '" + role + "' (u, v, t, w or _)");
    if (slot != nullptr) {
      if (*slot >= 0) throw command_line_error("--columns: " + role + " is named twice");
      *slot = column;
    }
    if (++column > EdgeImporter::max_columns)
      throw command_line_error("--columns: more than " + std::to_string(EdgeImporter::max_columns) + " columns");
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (u < 0 || v < 0 || t < 0) throw command_line_error("--columns must name u, v and t");
  format.u = u;
  format.v = v;
  format.t = t;
  format.w = w;
  format.weight_optional = false;
}

EdgeImporter::EdgeImporter(const ImportFormat& format, const std::string& name, bool keep_tokens)
    : format_(format), name_(name), ids_(keep_tokens), header_pending_(format.header_line) {
  if (format_.weights_one) format_.w = -1;
  last_column_ = std::max({format_.u, format_.v, format_.t, format_.w});
  needed_ = 1 + std::max({format_.u, format_.v, format_.t,
                          format_.weight_optional ? -1 : format_.w});
  unquoted_.resize(static_cast<std::size_t>(last_column_) + 1);
  pending_.reserve(batch_size);
}

void EdgeImporter::fail(const std::string& what) const { throw input_error(name_, line_, what); }

void EdgeImporter::feed(const char* data, std::size_t size) {
  const char* p = data;
  const char* const end = data + size;
  if (!carry_.empty()) {
    const char* nl = static_cast<const char*>(std::memchr(p, '\n', size));
    if (nl == nullptr) {
      carry_.append(p, size);
      refuse_long_carry();
      return;
    }
    carry_.append(p, nl);
    parse_line(carry_.data(), carry_.data() + carry_.size());
    resolve_pending();
    carry_.clear();
    p = nl + 1;
  }
  for (;;) {
    const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    if (nl == nullptr) break;
    parse_line(p, nl);
    p = nl + 1;
  }
  resolve_pending();
  carry_.assign(p, end);
  refuse_long_carry();
}

// The start of a line cut by a piece's end is already too long: refused
// as the whole line would be, before it takes more memory.
void EdgeImporter::refuse_long_carry() {
  if (carry_.size() <= max_line_bytes) return;
  ++line_;
  refuse_long_line();
}

void EdgeImporter::finish() {
  if (!carry_.empty()) {
    const std::string last = std::move(carry_);
    carry_.clear();
    parse_line(last.data(), last.data() + last.size());
    resolve_pending();
  }
  if (stored_ == 0) throw input_error(name_, 0, "no edges: only comments, blank lines or a header");
}

void EdgeImporter::refuse_long_line() const {
  fail("the line is longer than " + std::to_string(max_line_bytes) +
       " bytes (is the input a text file with line ends?)");
}

void EdgeImporter::parse_line(const char* begin, const char* end) {
  ++line_;
  if (static_cast<std::size_t>(end - begin) > max_line_bytes) refuse_long_line();
  if (end > begin && end[-1] == '\r') --end;
  // A byte-order mark, as spreadsheet programs write at the start of csv.
  if (line_ == 1 && end - begin >= 3 && std::memcmp(begin, "\xEF\xBB\xBF", 3) == 0) begin += 3;
  const char* p = begin;
  while (p < end && is_blank(*p)) ++p;
  if (p == end || *p == '#' || *p == '%') return;
  if (header_pending_) {
    header_pending_ = false;
    return;
  }
  Field* fields = fields_;
  const int found = format_.csv ? split_delimited(p, end, fields) : split_blanks(p, end, fields);
  if (found < needed_)
    fail("expected at least " + std::to_string(needed_) + " columns, found " +
         std::to_string(count_columns(begin, end)));

  const std::int64_t t = time_of(fields[format_.t]);
  std::int32_t w = 1;
  if (format_.w >= 0 && format_.w < found) w = weight_of(fields[format_.w]);
  Pending e;
  e.edge.t = stored_time(t, fields[format_.t]);
  e.edge.w = w;
  e.u = token_of(fields[format_.u], "u");
  e.v = token_of(fields[format_.v], "v");
  e.line = line_;
  note_shape(shapes_[0], e.u);
  note_shape(shapes_[1], e.v);
  // Equal tokens are the one vertex: a loop.
  const bool loop = e.u.is_number && e.v.is_number
                        ? e.u.number == e.v.number
                        : e.u.size == e.v.size && std::memcmp(e.u.text, e.v.text, e.u.size) == 0;
  const std::int64_t out = (format_.symmetric && !loop) ? 2 : 1;
  if (edges_out_ + out > int32_max) fail("more than 2147483647 edges");
  edges_out_ += out;
  pending_.push_back(e);
  // A field unquoted into scratch space is overwritten by the next line.
  if (pending_.size() == batch_size || scratch_used_) resolve_pending();
  scratch_used_ = false;
}

void EdgeImporter::note_shape(ColumnShape& shape, const Token& t) {
  constexpr std::uint64_t year_2000 = 946684800, year_2100 = 4102444800;
  if (!t.is_number) {
    shape.rising = false;
    return;
  }
  if (t.number >= year_2000 && t.number < year_2100) {
    shape.example = t.number;
    ++shape.unix_like;
  }
  if (t.number < shape.last) shape.rising = false;
  if (t.number > shape.last) ++shape.rises;
  shape.last = t.number;
}

EdgeImporter::Token EdgeImporter::token_of(const Field& f, const char* role) {
  if (f.begin == f.end) fail(std::string("the ") + role + " column is empty");
  Token t;
  t.text = f.begin;
  t.size = static_cast<std::uint32_t>(f.end - f.begin);
  t.number = 0;
  t.is_number = VertexIds::key_of(f.begin, t.size, t.number);
  return t;
}

void EdgeImporter::resolve_pending() {
  for (const Pending& p : pending_) {
    if (p.u.is_number) ids_.prefetch(p.u.number);
    if (p.v.is_number) ids_.prefetch(p.v.number);
  }
  for (const Pending& p : pending_) {
    ImportedEdge e = p.edge;
    e.u = static_cast<std::int32_t>(vertex_of(p.u, p.line));
    e.v = static_cast<std::int32_t>(vertex_of(p.v, p.line));
    add(e);
  }
  pending_.clear();
}

// Fields at runs of blanks, as far as the last column read.
int EdgeImporter::split_blanks(const char* p, const char* end, Field* fields) {
  int n = 0;
  while (p < end && n <= last_column_) {
    const char* start = p;
    while (p < end && !is_blank(*p)) ++p;
    fields[n++] = Field{start, p};
    while (p < end && is_blank(*p)) ++p;
  }
  return n;
}

// Fields at the delimiter, blanks around them trimmed; a field in double
// quotes may hold the delimiter, and "" inside stands for one quote.
int EdgeImporter::split_delimited(const char* p, const char* end, Field* fields) {
  const char d = format_.delimiter;
  int n = 0;
  for (;;) {
    if (d != ' ' && d != '\t')
      while (p < end && is_blank(*p)) ++p;
    Field f{p, p};
    if (p < end && *p == '"') {
      const char* q = ++p;
      bool doubled = false;
      while (q < end) {
        if (*q == '"') {
          if (q + 1 < end && q[1] == '"') {
            doubled = true;
            q += 2;
            continue;
          }
          break;
        }
        ++q;
      }
      if (q == end) fail("a quoted field has no closing quote");
      f = Field{p, q};
      if (doubled && n <= last_column_) {
        std::string& text = unquoted_[static_cast<std::size_t>(n)];
        text.clear();
        for (const char* c = p; c < q; ++c) {
          text.push_back(*c);
          if (*c == '"') ++c;
        }
        f = Field{text.data(), text.data() + text.size()};
        scratch_used_ = true;
      }
      p = q + 1;
      if (d != ' ' && d != '\t')
        while (p < end && is_blank(*p)) ++p;
      if (p < end && *p != d) fail("text after the closing quote of a field");
    } else {
      while (p < end && *p != d) ++p;
      const char* e = p;
      if (d != ' ' && d != '\t')
        while (e > f.begin && is_blank(e[-1])) --e;
      f.end = e;
    }
    if (n <= last_column_) fields[n] = f;
    ++n;
    if (p == end || n > last_column_) break;
    ++p;  // the delimiter
  }
  return std::min(n, last_column_ + 1);
}

// The number of columns of a line, for the message about a short one.
int EdgeImporter::count_columns(const char* begin, const char* end) {
  const char* p = begin;
  while (p < end && is_blank(*p)) ++p;
  int n = 0;
  if (format_.csv) {
    for (;;) {
      ++n;
      const char* q = p;
      while (q < end && is_blank(*q)) ++q;
      if (q < end && *q == '"') {
        for (++q; q < end; ++q) {
          if (*q != '"') continue;
          if (q + 1 < end && q[1] == '"') {
            ++q;
            continue;
          }
          ++q;
          break;
        }
      }
      while (q < end && *q != format_.delimiter) ++q;
      if (q >= end) break;
      p = q + 1;
    }
    return n;
  }
  while (p < end) {
    ++n;
    while (p < end && !is_blank(*p)) ++p;
    while (p < end && is_blank(*p)) ++p;
  }
  return n;
}

std::int64_t EdgeImporter::time_of(const Field& f) {
  std::int64_t t = 0;
  const Parsed r = parse_integer(f.begin, f.end, t);
  if (r == Parsed::ok) return t;
  const std::string token = text_of(f.begin, f.end);
  if (r == Parsed::too_large)
    fail("time " + token + " is outside the 32-bit range");
  double x = 0;
  const bool real = parse_real(f.begin, f.end, x);
  if (format_.float_times == FloatTimes::error) {
    if (real) fail("time '" + token + "' is not an integer (--float-times floor or round converts it)");
    fail("time '" + token + "' is not an integer");
  }
  if (!real) fail("time '" + token + "' is not a number");
  x = format_.float_times == FloatTimes::floor ? std::floor(x) : std::round(x);
  if (!(x > -9.0e18 && x < 9.0e18)) fail("time " + token + " is outside the 32-bit range");
  return static_cast<std::int64_t>(x);
}

// Times are kept in 32 bits: as they are, or with --rebase-time relative to
// the first time, which holds every time of a span that fits 32 bits.
std::int32_t EdgeImporter::stored_time(std::int64_t t, const Field& f) {
  const bool first = edges_out_ == 0;
  if (first) {
    t_min_ = t_max_ = t;
    if (format_.rebase_time) time_base_ = t;
  }
  t_min_ = std::min(t_min_, t);
  t_max_ = std::max(t_max_, t);
  if (!format_.rebase_time) {
    if (t < int32_min || t > int32_max)
      fail("time " + text_of(f.begin, f.end) +
           " is outside the 32-bit range (--rebase-time shifts the times to start at 0)");
    if (t > largest_time)
      fail("time " + text_of(f.begin, f.end) + " is beyond lindrak's largest time " +
           std::to_string(largest_time) + " (2147483647 marks an unreached vertex)");
  } else if (t_max_ - t_min_ > largest_time) {
    fail("time " + text_of(f.begin, f.end) + " widens the time span to " +
         std::to_string(t_max_ - t_min_) + ", beyond lindrak's largest time " +
         std::to_string(largest_time));
  }
  const std::int32_t stored = static_cast<std::int32_t>(t - time_base_);
  if (!first && stored < last_stored_t_) sorted_ = false;
  last_stored_t_ = stored;
  return stored;
}

std::int32_t EdgeImporter::weight_of(const Field& f) {
  std::int64_t w = 0;
  const Parsed r = parse_integer(f.begin, f.end, w);
  if (r == Parsed::not_integer) fail("weight '" + text_of(f.begin, f.end) + "' is not an integer");
  if (r == Parsed::too_large || w < int32_min || w > int32_max)
    fail("weight " + text_of(f.begin, f.end) + " is outside the 32-bit range");
  return static_cast<std::int32_t>(w);
}

std::int64_t EdgeImporter::vertex_of(const Token& t, long long line) {
  std::int64_t id = 0;
  try {
    id = t.is_number ? ids_.id_of_number(t.number) : ids_.id_of_name(t.text, t.size);
  } catch (const Error& e) {
    throw input_error(name_, line, e.what);  // the table knows no file or line
  }
  if (id >= int32_max) throw input_error(name_, line, "more than 2147483647 vertices");
  return id;
}

void EdgeImporter::add(const ImportedEdge& e) {
  if ((stored_ & chunk_mask) == 0 && (stored_ >> chunk_bits) == chunks_.size())
    chunks_.emplace_back(new ImportedEdge[std::size_t{1} << chunk_bits]);
  chunks_[stored_ >> chunk_bits][stored_ & chunk_mask] = e;
  ++stored_;
}

std::int64_t EdgeImporter::time_shift() const {
  return format_.rebase_time ? time_base_ - t_min_ : 0;
}

std::vector<std::uint64_t> EdgeImporter::time_order() const {
  std::vector<std::uint64_t> order;
  if (sorted_) return order;
  order.resize(stored_);
  // The time in the high half (made unsigned), the index in the low half:
  // the keys are distinct, so a plain sort keeps ties in input order.
  for (std::size_t i = 0; i < stored_; ++i) {
    const std::uint32_t t = static_cast<std::uint32_t>(edge(i).t) ^ 0x80000000u;
    order[i] = (static_cast<std::uint64_t>(t) << 32) | i;
  }
  std::sort(order.begin(), order.end());
  return order;
}
