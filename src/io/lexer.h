// The one integer lexer of the tool, for the input files and the command
// line alike: an optional sign, then decimal digits (or, where the command
// line allows it, "0x" and hexadecimal digits), and nothing else. Characters
// are fed one by one, so a token of any length is read without being kept.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graph/limits.h"

class IntegerLexer {
 public:
  enum Result { ok, not_integer, out_of_range };

  explicit IntegerLexer(bool hex_allowed = false) : hex_allowed_(hex_allowed) {}

  void feed(char c) {
    const std::size_t at = position_++;
    if (at == 0 && (c == '-' || c == '+')) {
      negative_ = c == '-';
      sign_ = 1;
      return;
    }
    if (hex_allowed_ && base_ == 10 && digits_ == 1 && magnitude_ == 0 && at == sign_ + 1 &&
        (c == 'x' || c == 'X')) {
      base_ = 16;
      digits_ = 0;
      return;
    }
    unsigned digit = 0;
    if (c >= '0' && c <= '9')
      digit = static_cast<unsigned>(c - '0');
    else if (base_ == 16 && c >= 'a' && c <= 'f')
      digit = static_cast<unsigned>(c - 'a' + 10);
    else if (base_ == 16 && c >= 'A' && c <= 'F')
      digit = static_cast<unsigned>(c - 'A' + 10);
    else {
      bad_ = true;
      return;
    }
    ++digits_;
    // Beyond 2^63 every value is out of range; stop counting there.
    if (magnitude_ > (std::uint64_t{1} << 63) / base_)
      overflow_ = true;
    else
      magnitude_ = magnitude_ * base_ + digit;
    if (magnitude_ > (std::uint64_t{1} << 63)) overflow_ = true;
  }

  // The token as a value in [lo, hi]. The magnitude is never negated as a
  // signed number, so the whole 64-bit range is exact at both ends.
  Result finish(std::int64_t lo, std::int64_t hi, std::int64_t& value) const {
    if (bad_ || digits_ == 0) return not_integer;
    if (overflow_) return out_of_range;
    std::int64_t v = 0;
    if (negative_) {
      if (magnitude_ == 0) {
        v = 0;
      } else {
        v = -static_cast<std::int64_t>(magnitude_ - 1) - 1;
      }
    } else {
      if (magnitude_ > static_cast<std::uint64_t>(int64_max)) return out_of_range;
      v = static_cast<std::int64_t>(magnitude_);
    }
    if (v < lo || v > hi) return out_of_range;
    value = v;
    return ok;
  }

 private:
  bool hex_allowed_;
  bool negative_ = false;
  bool bad_ = false;
  bool overflow_ = false;
  unsigned base_ = 10;
  std::size_t sign_ = 0;  // 1 when the token starts with a sign
  std::size_t position_ = 0;
  std::size_t digits_ = 0;
  std::uint64_t magnitude_ = 0;
};

// Lexes text[0 .. n) whole.
inline IntegerLexer::Result lex_integer(const char* text, std::size_t n, std::int64_t lo,
                                        std::int64_t hi, std::int64_t& value,
                                        bool hex_allowed = false) {
  IntegerLexer lexer(hex_allowed);
  for (std::size_t i = 0; i < n; ++i) lexer.feed(text[i]);
  return lexer.finish(lo, hi, value);
}
