// The option table: what parse_options derives from it.
#include "tools/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/error.h"

namespace {

const std::vector<OptionSpec>& sample_table() {
  static const std::vector<OptionSpec> table = {
      {"count", 'c', OptionValue::int32, "7", "N", "how many"},
      {"name", 0, OptionValue::text, nullptr, "TEXT", "a name"},
      {"loud", 'l', OptionValue::flag, nullptr, nullptr, "say more"},
      {"files", 0, OptionValue::text_list, nullptr, "FILE", "the inputs"},
  };
  return table;
}

ParsedOptions parse(std::vector<std::string> words, OptionRules rules = {true, {"files"}}) {
  words.insert(words.begin(), "prog");
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  return parse_options("prog", sample_table(), rules, static_cast<int>(argv.size()), argv.data());
}

TEST(Options, DefaultsApplyWhenNotGiven) {
  ParsedOptions o = parse({});
  EXPECT_TRUE(o.none_recognised());
  EXPECT_FALSE(o.given("count"));
  EXPECT_EQ(o.int32("count"), 7);
  EXPECT_FALSE(o.flag("loud"));
  EXPECT_TRUE(o.texts("files").empty());
}

TEST(Options, ValuesByLongAndShortName) {
  ParsedOptions o = parse({"-c", "3", "--name=x", "-l", "a", "b"});
  EXPECT_FALSE(o.none_recognised());
  EXPECT_TRUE(o.given("count"));
  EXPECT_EQ(o.int32("count"), 3);
  EXPECT_EQ(o.text("name"), "x");
  EXPECT_TRUE(o.flag("loud"));
  EXPECT_EQ(o.texts("files"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(o.given_text("count"), "3");
}

TEST(Options, FlagTakesAnExplicitFalse) { EXPECT_FALSE(parse({"--loud=false"}).flag("loud")); }

TEST(Options, Int32ValuesBeyondThirtyTwoBitsAreRefused) {
  for (const char* text : {"10000000000", "-5000000000"}) {
    try {
      parse({"--count", text});
      ADD_FAILURE() << text << " accepted";
    } catch (const Error& e) {
      EXPECT_EQ(e.status, Error::bad_command_line);
      EXPECT_EQ(e.message(), std::string("Argument '") + text +
                                 "' for option '--count' is not a 32-bit integer");
    }
  }
  EXPECT_EQ(parse({"--count", "-2147483648"}).int32("count"), -2147483647 - 1);
}

TEST(Options, UnrecognisedWordsAreKeptInOrder) {
  ParsedOptions o = parse({"--betta", "3600", "-c", "1", "-q", "--x=1"}, OptionRules{true, {}});
  EXPECT_EQ(o.unrecognised(), (std::vector<std::string>{"--betta", "3600", "-q", "--x=1"}));
  EXPECT_EQ(describe_unrecognised("--betta"), "unknown option '--betta'");
  EXPECT_EQ(describe_unrecognised("--x=1"), "unknown option '--x'");
  EXPECT_EQ(describe_unrecognised("-q"), "unknown option '-q'");
  EXPECT_EQ(describe_unrecognised("3600"), "stray argument '3600'");
  EXPECT_EQ(describe_unrecognised("-"), "stray argument '-'");
}

TEST(Options, UnrecognisedOptionFailsWhenNotAllowed) {
  EXPECT_ANY_THROW(parse({"--betta"}, OptionRules{false, {}}));
}

TEST(Options, ListShowsEveryOptionWithItsValueAndDefault) {
  EXPECT_EQ(option_list(sample_table()),
            "  -c, --count N           how many (default 7)\n"
            "      --name TEXT         a name\n"
            "  -l, --loud              say more\n"
            "      --files FILE        the inputs\n");
}

}  // namespace
