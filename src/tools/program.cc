#include "tools/program.h"

#include <cxxopts.hpp>
#include <iostream>
#include <new>
#include <string>

#include "tools/arguments.h"
#include "util/error.h"
#include "util/output.h"

namespace {
int fail(const char* program, const std::string& message, int status) {
  std::cout << std::flush;
  std::cerr << program << ": error: " << message << std::endl;
  return status;
}
}  // namespace

int run_program(const char* program, int argc, char** argv, int (*body)(int, char**)) {
  std::ios::sync_with_stdio(false);
  try {
    check_argument_lengths(argc, argv);
    const int status = body(argc, argv);
    check_standard_output();
    return status;
  } catch (const Error& e) {
    return fail(program, e.message(), e.status);
  } catch (const cxxopts::exceptions::exception& e) {
    return fail(program, e.what(), Error::bad_command_line);
  } catch (const std::bad_alloc&) {
    return fail(program, "out of memory", Error::bad_input);
  }
}
