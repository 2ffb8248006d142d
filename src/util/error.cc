#include "util/error.h"

std::string Error::message() const {
  std::string where;
  if (!file.empty()) {
    where = file;
    if (line > 0) where += ":" + std::to_string(line);
    where += ": ";
  }
  return where + what;
}

Error input_error(const std::string& file, long line, const std::string& what) {
  Error e;
  e.what = what;
  e.file = file;
  e.line = line;
  e.status = Error::bad_input;
  return e;
}

Error command_line_error(const std::string& what) {
  Error e;
  e.what = what;
  e.status = Error::bad_command_line;
  return e;
}
