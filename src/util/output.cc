#include "util/output.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>

#include "graph/error.h"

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
