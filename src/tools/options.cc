#include "tools/options.h"

#include <cstdint>
#include <cxxopts.hpp>

#include "graph/limits.h"
#include "io/lexer.h"
#include "util/error.h"

namespace {

// The column where the help line of an option starts in option_list.
constexpr std::size_t help_column = 26;

// "b,beta" or "beta", as the parser names an option.
std::string parser_name(const OptionSpec& s) {
  std::string name;
  if (s.short_name != 0) name = std::string(1, s.short_name) + ",";
  return name + s.name;
}

std::shared_ptr<cxxopts::Value> parser_value(const OptionSpec& s) {
  std::shared_ptr<cxxopts::Value> v;
  switch (s.value) {
    case OptionValue::text:
    case OptionValue::int32_list:
      v = cxxopts::value<std::string>();
      break;
    case OptionValue::text_list:
      v = cxxopts::value<std::vector<std::string>>();
      break;
    case OptionValue::int32:
      v = cxxopts::value<int>();
      break;
    case OptionValue::flag:
      return cxxopts::value<bool>()->default_value("false")->implicit_value("true");
  }
  if (s.default_value != nullptr) v->default_value(s.default_value);
  return v;
}

// True when `text`, as the parser reads an integer (decimal, or hexadecimal
// after "0x"), lies in the 32-bit signed range.
bool fits_32_bits(const std::string& text) {
  std::int64_t value = 0;
  return lex_integer(text.data(), text.size(), int32_min, int32_max, value, true) ==
         IntegerLexer::ok;
}

void check_int32(const OptionSpec& s, const std::string& text) {
  if (!fits_32_bits(text))
    throw command_line_error("Argument '" + text + "' for option '--" + s.name +
                             "' is not a 32-bit integer");
}

// An entry of an int32_list, as the parser would read a lone int32 value.
int list_entry(const OptionSpec& s, const std::string& entry, const std::string& list) {
  if (s.word != nullptr && entry == s.word) return s.word_value;
  if (entry.empty())
    throw command_line_error("Argument '" + list + "' for option '--" + s.name +
                             "' has an empty entry");
  int value = 0;
  cxxopts::values::parse_value(entry, value);
  check_int32(s, entry);
  return value;
}

// The parser silently wraps some integers beyond 32 bits; reject them here.
void check_int_ranges(const std::vector<OptionSpec>& specs, const cxxopts::ParseResult& result) {
  for (const cxxopts::KeyValue& kv : result.arguments()) {
    for (const OptionSpec& s : specs) {
      if (kv.key() != s.name) continue;
      if (s.value == OptionValue::int32) check_int32(s, kv.value());
      if (s.value == OptionValue::int32_list)
        for (const std::string& entry : split_list(kv.value())) list_entry(s, entry, kv.value());
    }
  }
}

std::string option_usage(const OptionSpec& s) {
  std::string usage = "  ";
  usage += s.short_name != 0 ? std::string("-") + s.short_name + ", " : "    ";
  usage += std::string("--") + s.name;
  if (s.value != OptionValue::flag && s.value_name != nullptr)
    usage += std::string(" ") + s.value_name;
  return usage;
}

}  // namespace

ParsedOptions::ParsedOptions(const std::vector<OptionSpec>& specs,
                             std::shared_ptr<const cxxopts::ParseResult> result)
    : specs_(&specs), result_(std::move(result)) {}

const OptionSpec& ParsedOptions::spec(const std::string& name) const {
  for (const OptionSpec& s : *specs_)
    if (name == s.name) return s;
  throw std::logic_error("option '" + name + "' is not in the table");
}

bool ParsedOptions::given(const std::string& name) const {
  return result_->count(spec(name).name) > 0;
}

std::string ParsedOptions::text(const std::string& name) const {
  return (*result_)[spec(name).name].as<std::string>();
}

std::vector<std::string> ParsedOptions::texts(const std::string& name) const {
  if (!given(name)) return {};
  return (*result_)[spec(name).name].as<std::vector<std::string>>();
}

int ParsedOptions::int32(const std::string& name) const {
  return (*result_)[spec(name).name].as<int>();
}

std::vector<int> ParsedOptions::int32_list(const std::string& name) const {
  const OptionSpec& s = spec(name);
  const std::string list = (*result_)[s.name].as<std::string>();
  std::vector<int> values;
  for (const std::string& entry : split_list(list)) values.push_back(list_entry(s, entry, list));
  return values;
}

bool ParsedOptions::flag(const std::string& name) const {
  return (*result_)[spec(name).name].as<bool>();
}

std::string ParsedOptions::given_text(const std::string& name) const {
  std::string text;
  for (const cxxopts::KeyValue& kv : result_->arguments())
    if (kv.key() == spec(name).name) text = kv.value();
  return text;
}

bool ParsedOptions::none_recognised() const { return result_->arguments().empty(); }

const std::vector<std::string>& ParsedOptions::unrecognised() const { return result_->unmatched(); }

ParsedOptions parse_options(const char* program, const std::vector<OptionSpec>& specs,
                            const OptionRules& rules, int argc, char** argv) {
  cxxopts::Options options(program, "");
  if (rules.allow_unrecognised) options.allow_unrecognised_options();
  cxxopts::OptionAdder add = options.add_options();
  for (const OptionSpec& s : specs) add(parser_name(s), s.help, parser_value(s));
  if (!rules.positional.empty()) options.parse_positional(rules.positional);
  cxxopts::ParseResult result = options.parse(argc, argv);
  check_int_ranges(specs, result);
  return ParsedOptions(specs, std::make_shared<const cxxopts::ParseResult>(std::move(result)));
}

std::string option_list(const std::vector<OptionSpec>& specs) {
  std::string list;
  for (const OptionSpec& s : specs) {
    std::string line = option_usage(s);
    line += line.size() + 1 < help_column ? std::string(help_column - line.size(), ' ') : " ";
    line += s.help;
    if (s.value != OptionValue::flag && s.default_value != nullptr)
      line += std::string(" (default ") + s.default_value + ")";
    list += line + "\n";
  }
  return list;
}

std::vector<std::string> split_list(const std::string& text) {
  std::vector<std::string> entries;
  std::size_t begin = 0;
  for (;;) {
    const std::size_t comma = text.find(',', begin);
    entries.push_back(text.substr(begin, comma - begin));
    if (comma == std::string::npos) return entries;
    begin = comma + 1;
  }
}

std::string describe_unrecognised(const std::string& word) {
  if (word.size() > 1 && word[0] == '-')
    return "unknown option '" + word.substr(0, word.find('=')) + "'";
  return "stray argument '" + word + "'";
}
