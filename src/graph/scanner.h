// Reads white-space separated integers from a text file in large blocks,
// keeping the line of every token for error messages.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class Scanner {
 public:
  // Throws Error when the file cannot be opened.
  Scanner(const std::string& path, const char* what);
  ~Scanner();
  Scanner(const Scanner&) = delete;
  Scanner& operator=(const Scanner&) = delete;

  enum Result { ok, end_of_file, not_integer, out_of_range };

  // Reads the next token as a signed integer within [lo, hi]. On anything
  // but ok, `token` holds the offending text (empty at the end of the file).
  Result next(std::int64_t lo, std::int64_t hi, std::int64_t& value);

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
};
