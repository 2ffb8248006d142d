#include "graph/scanner.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

#include "graph/error.h"

namespace {
constexpr std::size_t block_size = 1 << 20;

bool is_space(char c) {
  return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}
}  // namespace

// The byte beyond block_size holds the NUL that fill() writes after a full block.
Scanner::Scanner(const std::string& path, const char* what)
    : path_(path), buffer_(block_size + 1, '\0') {
  file_ = std::fopen(path.c_str(), "r");
  if (file_ == nullptr)
    throw input_error(path, 0, std::string("cannot open ") + what + ": " + std::strerror(errno));
  // A directory opens for reading but reads as an empty file.
  struct stat st {};
  if (fstat(fileno(file_), &st) == 0 && S_ISDIR(st.st_mode))
    throw input_error(path, 0, std::string("cannot open ") + what + ": " + std::strerror(EISDIR));
}

Scanner::~Scanner() {
  if (file_ != nullptr) std::fclose(file_);
}

// Overwrites the block from its start, so call it only once pos_ has reached end_, or unread bytes
// are lost.
bool Scanner::fill() {
  pos_ = 0;
  end_ = std::fread(buffer_.data(), 1, block_size, file_);
  buffer_[end_] = '\0';  // stops the scans of next_int32
  return end_ > 0;
}

bool Scanner::skip_space() {
  for (;;) {
    if (pos_ == end_ && !fill()) return false;
    char c = buffer_[pos_];
    if (!is_space(c)) return true;
    if (c == '\n') ++line_;
    ++pos_;
  }
}

Scanner::Result Scanner::next(std::int64_t lo, std::int64_t hi, std::int64_t& value) {
  if (!skip_space()) {
    // Point at the last line with content, where the file stopped short.
    token_line_ = last_content_line_;
    token_.clear();
    return end_of_file;
  }
  token_line_ = line_;
  last_content_line_ = line_;
  // Fast path: the whole token lies in the buffer and is a plain integer.
  const std::size_t start = pos_;
  std::size_t p = pos_;
  bool negative = false;
  if (buffer_[p] == '-' || buffer_[p] == '+') {
    negative = buffer_[p] == '-';
    ++p;
  }
  std::uint64_t magnitude = 0;
  std::size_t digits = 0;
  while (p < end_ && buffer_[p] >= '0' && buffer_[p] <= '9' && digits < 19) {
    magnitude = magnitude * 10 + static_cast<unsigned>(buffer_[p] - '0');
    ++p;
    ++digits;
  }
  if (p < end_ && digits > 0 && is_space(buffer_[p])) {
    pos_ = p;
    std::int64_t v = negative ? -static_cast<std::int64_t>(magnitude)
                              : static_cast<std::int64_t>(magnitude);
    if (v < lo || v > hi) {
      token_.assign(buffer_.data() + start, buffer_.data() + p);
      return out_of_range;
    }
    value = v;
    return ok;
  }
  // Slow path: collect the token across block boundaries.
  token_.clear();
  for (;;) {
    if (pos_ == end_ && !fill()) break;
    char c = buffer_[pos_];
    if (is_space(c)) break;
    token_.push_back(c);
    ++pos_;
  }
  std::size_t i = 0;
  negative = false;
  if (i < token_.size() && (token_[i] == '-' || token_[i] == '+')) {
    negative = token_[i] == '-';
    ++i;
  }
  if (i == token_.size()) return not_integer;
  magnitude = 0;
  bool overflow = false;
  for (; i < token_.size(); ++i) {
    char c = token_[i];
    if (c < '0' || c > '9') return not_integer;
    if (magnitude > (UINT64_MAX - 9) / 10)
      overflow = true;
    else
      magnitude = magnitude * 10 + static_cast<unsigned>(c - '0');
  }
  if (overflow || magnitude > static_cast<std::uint64_t>(INT64_MAX)) return out_of_range;
  std::int64_t v = negative ? -static_cast<std::int64_t>(magnitude)
                            : static_cast<std::int64_t>(magnitude);
  if (v < lo || v > hi) return out_of_range;
  value = v;
  return ok;
}

std::string Scanner::describe(Result r, const std::string& what) const {
  switch (r) {
    case end_of_file:
      return what + ": the file ends";
    case not_integer:
      return what + ": '" + token_ + "' is not an integer";
    case out_of_range:
      return what + ": " + token_ + " is out of range";
    case ok:
      break;
  }
  return what;
}
