#include "tools/arguments.h"

#include <cstring>

#include "util/error.h"

namespace {
// How much of an argument a message shows.
constexpr std::size_t shown_characters = 20;

}  // namespace

std::string printable(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n')
      out += "\\n";
    else if (c == '\t')
      out += "\\t";
    else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
      out += '?';
    else
      out += c;
  }
  return out;
}

void check_argument_lengths(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::size_t length = std::strlen(argv[i]);
    if (length <= longest_argument) continue;
    throw command_line_error("argument " + std::to_string(i) + " ('" +
                             printable(std::string(argv[i], shown_characters)) + "...') has " +
                             std::to_string(length) + " bytes; at most " +
                             std::to_string(longest_argument) + " are accepted");
  }
}

void check_report_path(const std::string& edge) {
  const char* what = nullptr;
  if (edge.find('\n') != std::string::npos)
    what = "a newline";
  else if (edge.find(',') != std::string::npos)
    what = "a comma";
  if (what == nullptr) return;
  throw command_line_error("edge file '" + printable(edge) + "': the path holds " + what +
                           ", which would break the report line that names it");
}
