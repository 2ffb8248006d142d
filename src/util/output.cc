#include "util/output.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>

#include <sys/stat.h>

#include "util/error.h"

void check_standard_output() {
  if (std::cout.good()) std::cout.flush();
  if (std::cout.good()) return;
  // The stream keeps no reason; the errno of its failed write is still set
  // as long as the checks follow the writes closely.
  const int saved_errno = errno;
  throw input_error("", 0,
                    std::string("standard output: ") +
                        (saved_errno != 0 ? std::strerror(saved_errno) : "write error"));
}

bool same_file(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  return !a.empty() && !b.empty() && stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}
