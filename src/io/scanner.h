// Reads white-space separated integers from a text file in large blocks,
// keeping the line of every token for error messages.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "io/lexer.h"

class Scanner {
 public:
  // Throws Error when the file cannot be opened.
  Scanner(const std::string& path, const char* what);
  ~Scanner();
  Scanner(const Scanner&) = delete;
  Scanner& operator=(const Scanner&) = delete;

  enum Result { ok, end_of_file, not_integer, out_of_range };

  // Reads the next token as a signed integer within [lo, hi] (IntegerLexer).
  // On anything but ok, `token` holds the offending text (empty at the end
  // of the file), cut after quoted_length characters.
  Result next(std::int64_t lo, std::int64_t hi, std::int64_t& value);

  // Fast path of next() for the common token: a plain decimal integer in the
  // 32-bit signed range that ends inside the current block. Returns false,
  // having consumed only the white space in front of the token, when the
  // token is anything else; next() then reads it and reports what is wrong.
  bool next_int32(int& value) {
    const char* b = buffer_.data();
    std::size_t p = pos_;
    // The block ends with a NUL, which stops both loops below.
    for (;;) {
      const char c = b[p];
      if (c == ' ') {
        ++p;
      } else if (c == '\n') {
        ++line_;
        ++p;
      } else if (c == '\t' || c == '\r' || c == '\v' || c == '\f') {
        ++p;
      } else {
        break;
      }
    }
    pos_ = p;
    if (p == end_) return false;
    bool negative = false;
    if (b[p] == '-' || b[p] == '+') {
      negative = b[p] == '-';
      ++p;
    }
    const std::size_t first_digit = p;
    std::uint64_t magnitude = 0;
    while (static_cast<unsigned char>(b[p] - '0') < 10 && p - first_digit < 10) {
      magnitude = magnitude * 10 + static_cast<unsigned char>(b[p] - '0');
      ++p;
    }
    if (p == first_digit || p == end_) return false;
    const char c = b[p];
    if (!(c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\v' || c == '\f'))
      return false;
    // At most 10 digits: the magnitude is far from the 64-bit limit.
    const std::int64_t v = negative ? -static_cast<std::int64_t>(magnitude)
                                    : static_cast<std::int64_t>(magnitude);
    if (v < int32_min || v > int32_max) return false;
    token_line_ = line_;
    last_content_line_ = line_;
    pos_ = p;
    value = static_cast<int>(v);
    return true;
  }

  // Line of the token read last; at the end of the file, the last line
  // that holds a token.
  long line() const { return token_line_; }
  const std::string& token() const { return token_; }
  const std::string& path() const { return path_; }

  // Message for a failed read of `what`, e.g. "expected the vertex count".
  std::string describe(Result r, const std::string& what) const;

 private:
  bool fill();
  bool skip_space();

  std::string path_;
  std::FILE* file_ = nullptr;
  std::vector<char> buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  long line_ = 1;
  long token_line_ = 1;
  long last_content_line_ = 1;
  std::string token_;
  bool token_cut_ = false;  // the token is longer than token_
  static constexpr std::size_t quoted_length = 40;
};
