// One declaration of a tool's options: a table of OptionSpec from which the
// parser, the checks of integer values and the option list of the help are
// all derived, so that an option is named in one place only.
#pragma once

#include <memory>
#include <string>
#include <vector>

enum class OptionValue {
  text,        // one string
  text_list,   // every occurrence (or positional word) in order
  int32,       // a 32-bit signed integer, checked beyond what the parser checks
  int32_list,  // comma-separated int32 values, or the option's word for one
  flag,        // a switch; "--name=false" gives false
};

namespace cxxopts {
class ParseResult;
}

struct OptionSpec {
  const char* name;  // the long name, without "--"
  char short_name;   // the one-letter name, or 0 for none
  OptionValue value;
  const char* default_value;  // nullptr for none
  const char* value_name;     // how the help shows the value ("N", "FILE"); unused for flags
  const char* help;           // one line
  // An int32_list entry that stands for word_value ("inf" for 2147483647).
  const char* word = nullptr;
  int word_value = 0;
};

struct OptionRules {
  // Words and options the table does not name are kept aside (see
  // ParsedOptions::unrecognised) instead of failing the parse.
  bool allow_unrecognised = false;
  // Options, in order, that take the words that are not options.
  std::vector<std::string> positional;
};

class ParsedOptions {
 public:
  // The parser stays behind options.cc, whose <regex> instantiations only
  // it needs to compile.
  ParsedOptions(const std::vector<OptionSpec>& specs,
                std::shared_ptr<const cxxopts::ParseResult> result);

  // Whether the command line gave the option (a default does not count).
  bool given(const std::string& name) const;
  // The value given, or the default.
  std::string text(const std::string& name) const;
  std::vector<std::string> texts(const std::string& name) const;
  int int32(const std::string& name) const;
  // The entries of an int32_list in order (the default when not given).
  std::vector<int> int32_list(const std::string& name) const;
  bool flag(const std::string& name) const;
  // The text given for `name`, for a message: the last occurrence's.
  std::string given_text(const std::string& name) const;
  // True when no option of the table occurs.
  bool none_recognised() const;
  // What the table names nowhere, in command-line order: unknown options
  // ("--betta", "-q") and words nothing takes ("3600").
  const std::vector<std::string>& unrecognised() const;

 private:
  const OptionSpec& spec(const std::string& name) const;
  const std::vector<OptionSpec>* specs_;
  std::shared_ptr<const cxxopts::ParseResult> result_;
};

// Parses argv by the table. Throws cxxopts' exceptions for what its parser
// rejects (an int32_list entry that is no integer as well) and a
// command-line error for an int32 value beyond 32 bits or an empty entry.
// `specs` must outlive the result.
ParsedOptions parse_options(const char* program, const std::vector<OptionSpec>& specs,
                            const OptionRules& rules, int argc, char** argv);

// One line per option of `specs`, such as
// "  -b, --beta N            one dwell bound for every input vertex (default 2147483647)".
std::string option_list(const std::vector<OptionSpec>& specs);

// The entries of a comma-separated list; "" gives one empty entry.
std::vector<std::string> split_list(const std::string& text);

// "unknown option '--betta'" or "stray argument '3600'", for a warning.
std::string describe_unrecognised(const std::string& word);
