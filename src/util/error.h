// The one error type of the tool: bad input or a cost that leaves the 32-bit
// range. It carries what went wrong and where; main prints it and exits.
#pragma once

#include <string>

struct Error {
  enum Status { bad_input = 1, bad_command_line = 2 };

  std::string what;
  std::string file;  // empty when no file is concerned
  long line = 0;     // 0 when no line applies
  Status status = bad_input;

  // "file:line: what", "file: what" or "what".
  std::string message() const;
};

Error input_error(const std::string& file, long line, const std::string& what);
Error command_line_error(const std::string& what);
