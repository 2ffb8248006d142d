// Shared by the fuzz targets: the readers take paths, so each input is
// written to a file in a folder of the process's own, removed at exit.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <streambuf>
#include <string>
#include <vector>

// A failed expectation: says which, then aborts so that libFuzzer keeps
// the input.
#define FUZZ_CHECK(condition)                                                        \
  do {                                                                               \
    if (!(condition)) {                                                              \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                  \
    }                                                                                \
  } while (false)

namespace fuzz {

inline const std::string& work_dir() {
  // Never destroyed: the handler that removes the folder at exit runs after
  // the destructors of statics made before it was registered.
  static const std::string* const dir = [] {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base ? base : "/tmp") + "/lindrak_fuzz_XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(work_dir(), ignored);
    });
    return new std::string(pattern);
  }();
  return *dir;
}

// Writes `size` bytes to `name` in the work folder and returns its path.
inline std::string write_input(const std::string& name, const std::uint8_t* data,
                               std::size_t size) {
  const std::string path = work_dir() + "/" + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  out.close();
  if (!out) std::abort();
  return path;
}

inline std::string write_input(const std::string& name, const std::string& text) {
  return write_input(name, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// A stream buffer that takes everything and keeps nothing.
class NullBuffer : public std::streambuf {
 protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// Silences std::cout while it lives: the runs print a lot.
class QuietCout {
 public:
  QuietCout() : old_(std::cout.rdbuf(&null_)) {}
  ~QuietCout() {
    std::cout.rdbuf(old_);
    std::cout.clear();
  }

 private:
  NullBuffer null_;
  std::streambuf* old_;
};

// The white-space separated tokens of `text`, as the readers split them.
inline std::vector<std::string> tokens(const std::string& text) {
  std::vector<std::string> out;
  std::string current;
  for (char c : text) {
    if (c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\v' || c == '\f') {
      if (!current.empty()) out.push_back(current);
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty()) out.push_back(current);
  return out;
}

// The token as strtoll reads it in base 10, when it reads all of it and in
// range; false otherwise.
inline bool strtoll_whole(const std::string& token, long long& value) {
  if (token.empty() || token.find('\0') != std::string::npos) return false;
  errno = 0;
  char* end = nullptr;
  value = std::strtoll(token.c_str(), &end, 10);
  return errno == 0 && end == token.c_str() + token.size();
}

// The first token as a number, for targets that skip graphs too large to
// be worth their memory; false when there is no such leading number.
inline bool leading_number(const std::uint8_t* data, std::size_t size, long long& value) {
  std::vector<std::string> first = tokens(std::string(reinterpret_cast<const char*>(data),
                                                      std::min<std::size_t>(size, 64)));
  return !first.empty() && strtoll_whole(first[0], value);
}

// A small graph with every kind of edge the searches meet: waits, several
// edges per step, a cycle.
inline const char* small_graph() {
  return "6 9 6\n0 1 1 4\n0 2 2 1\n1 3 3 1\n2 3 3 2\n3 4 5 1\n1 4 6 7\n4 5 6 1\n5 0 7 1\n"
         "2 5 10 3\n";
}

}  // namespace fuzz
