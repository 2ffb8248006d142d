#include "io/scanner.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

#include "util/error.h"

namespace {
constexpr std::size_t block_size = 1 << 20;

bool is_space(char c) {
  return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}
}  // namespace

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
  // The token may cross block boundaries; only its start is kept, for
  // messages, however long it is.
  token_.clear();
  token_cut_ = false;
  IntegerLexer lexer;
  for (;;) {
    if (pos_ == end_ && !fill()) break;
    const char c = buffer_[pos_];
    if (is_space(c)) break;
    lexer.feed(c);
    if (token_.size() < quoted_length)
      token_.push_back(c);
    else
      token_cut_ = true;
    ++pos_;
  }
  switch (lexer.finish(lo, hi, value)) {
    case IntegerLexer::ok:
      return ok;
    case IntegerLexer::not_integer:
      return not_integer;
    case IntegerLexer::out_of_range:
      return out_of_range;
  }
  return not_integer;
}

std::string Scanner::describe(Result r, const std::string& what) const {
  const std::string token = token_cut_ ? token_ + "..." : token_;
  switch (r) {
    case end_of_file:
      return what + ": the file ends";
    case not_integer:
      return what + ": '" + token + "' is not an integer";
    case out_of_range:
      return what + ": " + token + " is out of range";
    case ok:
      break;
  }
  return what;
}
