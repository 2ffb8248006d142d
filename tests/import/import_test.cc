// lindrak-import: formats, compressions, renumbering, ordering, errors and
// the files it leaves behind; and lindrak -e's hint on files it cannot read.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "util/error.h"
#include "import/import_ids.h"
#include "import/import_parse.h"
#include "import/import_source.h"
#include "import/import_write.h"
#include "support/archives.h"
#include "support/test_util.h"

extern char** environ;

namespace {

using testutil::RunResult;
using testutil::operator<<;

const std::string fixtures = LINDRAK_SOURCE_DIR "/tests/data/import/";
const std::string shared_data = LINDRAK_SOURCE_DIR "/../shared/data/";

// Runs build/lindrak-import in the fixture folder (or `dir`).
RunResult run_import(const std::vector<std::string>& args, const std::string& stdin_path = "",
                     const std::string& dir = fixtures) {
  return testutil::run_program(LINDRAK_IMPORT_BIN, args, dir, stdin_path);
}

// The files in `dir` that are not the test's own captures.
std::vector<std::string> files_in(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      if (n != "." && n != ".." && n != ".stdout" && n != ".stderr") names.push_back(n);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

// snap.txt: ids 10, 20, 30 become 0, 1, 2; times 300 100 300 200 100 sorted
// stably; line 7 ends in CR LF, line 6 is blank, line 4 mixes blanks.
const std::string snap_out =
    "3 5 3\n"
    "1 2 100 1\n"
    "1 1 100 1\n"
    "2 0 200 1\n"
    "0 1 300 1\n"
    "0 2 300 1\n";

const std::string konect_out =
    "3 3 3\n"
    "1 2 900 -3\n"
    "0 1 1000 5\n"
    "0 2 1000 10\n";

struct Conversion {
  const char* name;
  std::vector<std::string> args;
  std::string out;
};

class Conversions : public ::testing::TestWithParam<Conversion> {};

TEST_P(Conversions, WriteTheEdgeListOnStandardOutput) {
  const Conversion& c = GetParam();
  const RunResult r = run_import(c.args);
  EXPECT_EQ(r.status, 0) << r.err;
  // The summary ends standard error (Summaries checks its figures).
  ASSERT_FALSE(testutil::lines(r.err).empty());
  const std::string last = testutil::lines(r.err).back();
  EXPECT_EQ(last.rfind("lindrak-import: ", 0), 0u) << r.err;
  EXPECT_NE(last.find(" vertices, "), std::string::npos) << r.err;
  EXPECT_EQ(r.out, c.out);
}

INSTANTIATE_TEST_SUITE_P(
    Compressions, Conversions,
    ::testing::Values(Conversion{"Plain", {"snap.txt"}, snap_out},
                      Conversion{"Gzip", {"snap.txt.gz"}, snap_out},
                      Conversion{"Bzip2", {"snap.txt.bz2"}, snap_out},
                      Conversion{"Xz", {"snap.txt.xz"}, snap_out},
                      Conversion{"ZipOfOne", {"snap.zip"}, snap_out},
                      Conversion{"Zstd", {"snap.txt.zst"}, snap_out},
                      Conversion{"ZipMember", {"two.zip", "--member", "snap.txt"}, snap_out},
                      Conversion{"ZipOtherMember",
                                 {"two.zip", "--member", "konect.txt", "--format", "konect"},
                                 konect_out},
                      Conversion{"TarBzip2MemberByName",
                                 {"konect.tar.bz2", "--member", "out.konect-net", "--format", "konect"},
                                 konect_out},
                      Conversion{"TarBzip2MemberByPath",
                                 {"konect.tar.bz2", "--member", "konect-net/out.konect-net",
                                  "--format", "konect"},
                                 konect_out}),
    [](const ::testing::TestParamInfo<Conversion>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Formats, Conversions,
    ::testing::Values(
        Conversion{"KonectWeightBeforeTime", {"konect.txt", "--format", "konect"}, konect_out},
        // Read as snap, the same file takes its third column for the time.
        Conversion{"KonectReadAsSnap", {"konect.txt"},
                   "3 3 3\n1 2 -3 900\n0 1 5 1000\n0 2 10 1000\n"},
        Conversion{"KonectWeightsOne", {"konect.txt", "--format", "konect", "--weights", "one"},
                   "3 3 3\n1 2 900 1\n0 1 1000 1\n0 2 1000 1\n"},
        Conversion{"KonectByColumns", {"konect.txt", "--columns", "u,v,w,t"}, konect_out},
        Conversion{"KonectSkippingWeight", {"konect.txt", "--columns", "u,v,_,t"},
                   "3 3 3\n1 2 900 1\n0 1 1000 1\n0 2 1000 1\n"},
        Conversion{"SocioPatternsTimeFirst", {"sociopatterns.txt", "--format", "sociopatterns"},
                   "3 3 3\n0 1 20 1\n1 2 20 1\n0 2 40 1\n"},
        Conversion{"ColumnsSwapTailAndHead", {"sociopatterns.txt", "--columns", "t,v,u"},
                   "3 3 3\n0 1 20 1\n2 0 20 1\n2 1 40 1\n"},
        Conversion{"CsvWithHeaderQuotesAndNames", {"names.csv", "--format", "csv", "--header"},
                   "4 3 4\n1 2 3 1\n0 1 5 2\n0 3 5 4\n"},
        // Both directions of each non-loop edge, the reverse right after it.
        Conversion{"Symmetric", {"snap.txt", "--symmetric"},
                   "3 9 3\n1 2 100 1\n2 1 100 1\n1 1 100 1\n2 0 200 1\n0 2 200 1\n"
                   "0 1 300 1\n1 0 300 1\n0 2 300 1\n2 0 300 1\n"},
        Conversion{"RebaseTime", {"snap.txt", "--rebase-time"},
                   "3 5 3\n1 2 0 1\n1 1 0 1\n2 0 100 1\n0 1 200 1\n0 2 200 1\n"},
        Conversion{"OutputDashIsStandardOutput", {"snap.txt", "-o", "-"}, snap_out}),
    [](const ::testing::TestParamInfo<Conversion>& info) { return std::string(info.param.name); });

// Lines written for one case, converted with the given options.
struct TextCase {
  const char* name;
  std::string content;
  std::vector<std::string> args;
  std::string out;
};

class TextConversions : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextConversions, MatchTheExpectedEdgeList) {
  const TextCase& c = GetParam();
  testutil::write_file("in.txt", c.content);
  std::vector<std::string> args{"in.txt"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const RunResult r = run_import(args, "", testutil::temp_dir());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, c.out);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextConversions,
    ::testing::Values(
        TextCase{"TokensAreText", "7 07 1\n07 7 2\n+7 7 3\n", {}, "3 3 3\n0 1 1 1\n1 0 2 1\n2 0 3 1\n"},
        TextCase{"NamesAndNumbersMix", "a 1 5\n1 b 4\na b 4\n", {},
                 "3 3 3\n1 2 4 1\n0 2 4 1\n0 1 5 1\n"},
        TextCase{"NegativeTimesAndWeights", "1 2 -5 -7\n2 1 -9 3\n", {},
                 "2 2 2\n1 0 -9 3\n0 1 -5 -7\n"},
        TextCase{"ExtraColumnsIgnored", "1 2 5 3 x y z\n", {}, "2 1 2\n0 1 5 3\n"},
        TextCase{"OptionalSnapWeight", "1 2 5\n2 1 6 4\n", {}, "2 2 2\n0 1 5 1\n1 0 6 4\n"},
        TextCase{"CommentsAfterBlanks", "  # note\n\t% note\n1 2 5\n", {}, "2 1 2\n0 1 5 1\n"},
        TextCase{"LastLineWithoutNewline", "1 2 5\n2 3 4", {}, "3 2 3\n1 2 4 1\n0 1 5 1\n"},
        TextCase{"HeaderAfterComments", "# c\nfrom to when\n1 2 5\n", {"--header"},
                 "2 1 2\n0 1 5 1\n"},
        TextCase{"SemicolonCsv", "x; y ;3\ny;x;2\n", {"--format", "csv", "--delimiter", ";"},
                 "2 2 2\n1 0 2 1\n0 1 3 1\n"},
        TextCase{"TabCsvKeepsSpacesInNames", "a b\tc\t3\n", {"--format", "csv", "--delimiter", "tab"},
                 "2 1 2\n0 1 3 1\n"},
        TextCase{"CsvByteOrderMark", "\xEF\xBB\xBF" "1,2,3\n", {"--format", "csv"}, "2 1 2\n0 1 3 1\n"},
        TextCase{"FloatTimesFloor", "1 2 5.7\n2 1 -0.5\n", {"--float-times", "floor"},
                 "2 2 2\n1 0 -1 1\n0 1 5 1\n"},
        TextCase{"FloatTimesRoundHalvesAway", "1 2 2.5\n2 1 1.4\n1 2 -2.5\n", {"--float-times", "round"},
                 "2 3 2\n0 1 -3 1\n1 0 1 1\n0 1 3 1\n"},
        TextCase{"FloatTimesExponent", "1 2 1.5e3\n", {"--float-times", "floor"}, "2 1 2\n0 1 1500 1\n"},
        // Millisecond Unix times exceed 32 bits but their span may not.
        TextCase{"RebaseBringsLargeTimesIn", "1 2 1400000000500\n2 1 1400000000000\n",
                 {"--rebase-time"}, "2 2 2\n1 0 0 1\n0 1 500 1\n"},
        // 2147483647 is lindrak's mark of an unreached vertex, no time.
        TextCase{"ExtremesOfThirtyTwoBits", "1 2 2147483646 -2147483648\n2 1 -2147483648 2147483647\n",
                 {}, "2 2 2\n1 0 -2147483648 2147483647\n0 1 2147483646 -2147483648\n"},
        TextCase{"LongestSpanRebased", "1 2 -5\n2 1 2147483641\n", {"--rebase-time"},
                 "2 2 2\n0 1 0 1\n1 0 2147483646 1\n"},
        TextCase{"LeadingZerosAreNoMagnitude", "1 2 0000000000000000000005 00000000000000000000007\n", {},
                 "2 1 2\n0 1 5 7\n"},
        TextCase{"SelfLoopWrittenOnceWhenSymmetric", "1 1 5\n", {"--symmetric"}, "1 1 1\n0 0 5 1\n"}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

TEST(Import, IdMapNamesEveryVertexInOrder) {
  const std::string dir = testutil::temp_dir();
  const RunResult r = run_import({fixtures + "names.csv", "--format", "csv", "--header", "-o",
                                  "out.txt", "--idmap", "ids.txt", "--quiet"},
                                 "", dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(testutil::read_file(dir + "/out.txt"), "4 3 4\n1 2 3 1\n0 1 5 2\n0 3 5 4\n");
  EXPECT_EQ(testutil::read_file(dir + "/ids.txt"), "0 alice\n1 bob\n2 carol, jr.\n3 say \"hi\"\n");
  EXPECT_EQ(files_in(dir), (std::vector<std::string>{"ids.txt", "out.txt"}));
}

TEST(Import, StandardInputPlainAndCompressed) {
  for (const char* file : {"snap.txt", "snap.txt.gz", "snap.txt.xz", "snap.zip"}) {
    const RunResult r = run_import({"-"}, fixtures + file);
    EXPECT_EQ(r.status, 0) << file << ": " << r.err;
    EXPECT_EQ(r.out, snap_out) << file;
  }
}

TEST(Import, OutputFileGetsTheUsualModeAndReplacesAnOldOne) {
  const std::string dir = testutil::temp_dir();
  testutil::write_file("out.txt", "old\n");
  const RunResult r = run_import({fixtures + "snap.txt", "-o", "out.txt"}, "", dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(testutil::read_file(dir + "/out.txt"), snap_out);
  struct stat st {};
  ASSERT_EQ(stat((dir + "/out.txt").c_str(), &st), 0);
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
  EXPECT_EQ(files_in(dir), std::vector<std::string>{"out.txt"});
}

struct BadInput {
  const char* name;
  std::string content;
  std::vector<std::string> args;
  std::string message;  // after "lindrak-import: error: in.txt"
};

class BadInputs : public ::testing::TestWithParam<BadInput> {};

TEST_P(BadInputs, ExitOneWithFileAndLineAndLeaveNoFile) {
  const BadInput& c = GetParam();
  const std::string dir = testutil::temp_dir();
  testutil::write_file("in.txt", c.content);
  testutil::write_file("kept.txt", "old\n");
  std::vector<std::string> args{"in.txt", "-o", "out.txt", "--idmap", "ids.txt"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  RunResult r = run_import(args, "", dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "lindrak-import: error: in.txt" + c.message + "\n");
  EXPECT_EQ(files_in(dir), (std::vector<std::string>{"in.txt", "kept.txt"}));
  // An existing destination is left as it was.
  args[2] = "kept.txt";
  r = run_import(args, "", dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(testutil::read_file(dir + "/kept.txt"), "old\n");
  EXPECT_EQ(files_in(dir), (std::vector<std::string>{"in.txt", "kept.txt"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadInputs,
    ::testing::Values(
        BadInput{"TwoColumns", "# c\n1 2 10\n3 4\n", {}, ":3: expected at least 3 columns, found 2"},
        BadInput{"KonectLineWithoutTime", "% x\n1 2 1 7\n1 2 1\n", {"--format", "konect"},
                 ":3: expected at least 4 columns, found 3"},
        BadInput{"CsvShortLine", "1,2,3\n1,\"2,3\"\n", {"--format", "csv"},
                 ":2: expected at least 3 columns, found 2"},
        BadInput{"TimeNotANumber", "1 2 noon\n", {}, ":1: time 'noon' is not an integer"},
        BadInput{"FloatTimeByDefault", "1 2 3\n1 2 4.5\n", {},
                 ":2: time '4.5' is not an integer (--float-times floor or round converts it)"},
        BadInput{"FloatTimeNotANumber", "1 2 4.5x\n", {"--float-times", "round"},
                 ":1: time '4.5x' is not a number"},
        BadInput{"FloatTimeInfinite", "1 2 inf\n", {"--float-times", "round"},
                 ":1: time 'inf' is not a number"},
        BadInput{"TimeAbove32Bits", "1 2 5\n1 2 2147483648\n", {},
                 ":2: time 2147483648 is outside the 32-bit range (--rebase-time shifts the times "
                 "to start at 0)"},
        BadInput{"TimeBelow32Bits", "1 2 -2147483649\n", {},
                 ":1: time -2147483649 is outside the 32-bit range (--rebase-time shifts the times "
                 "to start at 0)"},
        BadInput{"TimeBeyond64Bits", "1 2 99999999999999999999\n", {"--rebase-time"},
                 ":1: time 99999999999999999999 is outside the 32-bit range"},
        BadInput{"SpanBeyond32BitsEvenRebased", "1 2 0\n1 2 -1\n1 2 2147483647\n", {"--rebase-time"},
                 ":3: time 2147483647 widens the time span to 2147483648, beyond lindrak's largest "
                 "time 2147483646"},
        BadInput{"TimeIsTheUnreachedMark", "1 2 5\n1 2 2147483647\n", {},
                 ":2: time 2147483647 is beyond lindrak's largest time 2147483646 (2147483647 marks "
                 "an unreached vertex)"},
        BadInput{"RebasedSpanReachesTheMark", "1 2 0\n1 2 2147483647\n", {"--rebase-time"},
                 ":2: time 2147483647 widens the time span to 2147483647, beyond lindrak's largest "
                 "time 2147483646"},
        BadInput{"RoundedUpToTheMark", "1 2 2147483647.4\n", {"--float-times", "round"},
                 ":1: time 2147483647.4 is beyond lindrak's largest time 2147483646 (2147483647 marks "
                 "an unreached vertex)"},
        BadInput{"TwoSignsUnderFloatTimes", "1 2 +-5\n", {"--float-times", "round"},
                 ":1: time '+-5' is not a number"},
        BadInput{"LineBeyondTheLimit", "1 2 3\n1 2 " + std::string(EdgeImporter::max_line_bytes, '7') + "\n",
                 {}, ":2: the line is longer than 1048576 bytes (is the input a text file with line ends?)"},
        BadInput{"WeightNotInteger", "1 2 3 1.5\n", {}, ":1: weight '1.5' is not an integer"},
        BadInput{"WeightAbove32Bits", "1 2 3 2147483648\n", {},
                 ":1: weight 2147483648 is outside the 32-bit range"},
        BadInput{"EmptyVertexInCsv", "1,,3\n", {"--format", "csv"}, ":1: the v column is empty"},
        BadInput{"UnclosedQuote", "\"a,2,3\n", {"--format", "csv"},
                 ":1: a quoted field has no closing quote"},
        BadInput{"TextAfterQuote", "\"a\"b,2,3\n", {"--format", "csv"},
                 ":1: text after the closing quote of a field"},
        BadInput{"OnlyComments", "# nothing\n\n", {}, ": no edges: only comments, blank lines or a header"},
        BadInput{"Empty", "", {}, ": no edges: only comments, blank lines or a header"},
        BadInput{"OnlyAHeader", "a,b,c\n", {"--format", "csv", "--header"},
                 ": no edges: only comments, blank lines or a header"},
        BadInput{"MemberOfPlainFile", "1 2 3\n", {"--member", "x"},
                 ": --member x: the input is not a zip or tar archive"}),
    [](const ::testing::TestParamInfo<BadInput>& info) { return std::string(info.param.name); });

TEST(Import, TwoColumnFixtureFailsAtItsLine) {
  const std::string dir = testutil::temp_dir();
  const RunResult r = run_import({fixtures + "two_columns.txt", "-o", dir + "/out.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "lindrak-import: error: " + fixtures +
                       "two_columns.txt:3: expected at least 3 columns, found 2\n");
  EXPECT_FALSE(exists(dir + "/out.txt"));
  EXPECT_TRUE(files_in(dir).empty());
}

TEST(Import, ArchiveErrors) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const std::vector<Case> cases{
      {{"two.zip"},
       "two.zip: the archive holds 2 files (snap.txt, konect.txt); choose one with --member"},
      // The first member is not an edge list; the real fault is the choice.
      {{"konect.tar.bz2", "--format", "konect"},
       "konect.tar.bz2: the archive holds 2 files (konect-net/README.konect-net, "
       "konect-net/out.konect-net); choose one with --member"},
      {{"two.zip", "--member", "other.txt"},
       "two.zip: the archive holds no file other.txt (it holds snap.txt, konect.txt)"},
      {{"missing.txt"}, "missing.txt: cannot open: No such file or directory"},
      {{"."}, ".: cannot open: Is a directory"},
  };
  for (const Case& c : cases) {
    const RunResult r = run_import(c.args);
    EXPECT_EQ(r.status, 1) << c.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "lindrak-import: error: " + c.err + "\n");
  }
}

// A message quotes a field by its start only, however long the field is.
TEST(Import, LongFieldIsQuotedByItsStart) {
  struct Case {
    std::string line;
    std::string err;
  };
  const std::string digits(1000000, '9'), letters(1000000, 'x');
  const std::string digits40(40, '9'), letters40(40, 'x');
  const std::vector<Case> cases = {
      {"1 2 " + digits, "time " + digits40 + "... is outside the 32-bit range"},
      {"1 2 " + letters, "time '" + letters40 + "...' is not an integer"},
      {"1 2 3." + letters, "time '3." + letters40.substr(2) + "...' is not an integer"},
      {"1 2 3 " + letters, "weight '" + letters40 + "...' is not an integer"},
      {"1 2 3 -" + digits, "weight -" + digits40.substr(1) + "... is outside the 32-bit range"},
      {"1 2 " + digits40, "time " + digits40 + " is outside the 32-bit range"},
  };
  for (const Case& c : cases) {
    const std::string path = testutil::write_file("long.txt", c.line + "\n");
    const RunResult r = run_import({path});
    EXPECT_EQ(r.status, 1) << c.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "lindrak-import: error: " + path + ":1: " + c.err + "\n");
  }
}

TEST(Import, CorruptCompressedInputIsAnError) {
  const std::string gz = testutil::read_file(fixtures + "snap.txt.gz");
  const std::string path = testutil::write_file("cut.txt.gz", gz.substr(0, gz.size() / 2));
  const RunResult r = run_import({path});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("lindrak-import: error: " + path + ": cannot read: ", 0), 0u) << r.err;
}

struct BadCommandLine {
  const char* name;
  std::vector<std::string> args;
  std::string err;
};

class BadCommandLines : public ::testing::TestWithParam<BadCommandLine> {};

TEST_P(BadCommandLines, ExitTwoAndWriteNothing) {
  const BadCommandLine& c = GetParam();
  const std::string dir = testutil::temp_dir();
  std::vector<std::string> args = c.args;
  for (std::string& a : args)
    if (a == "IN") a = fixtures + "snap.txt";
  const RunResult r = run_import(args, "", dir);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "lindrak-import: error: " + c.err + "\n");
  EXPECT_TRUE(files_in(dir).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadCommandLines,
    ::testing::Values(
        BadCommandLine{"NoInput", {}, "no input file (- reads standard input); see --help"},
        BadCommandLine{"TwoInputs", {"IN", "IN"}, "one input only, but also '" + fixtures + "snap.txt'"},
        BadCommandLine{"UnknownOption", {"IN", "--bogus"}, "Option \xE2\x80\x98" "bogus\xE2\x80\x99 does not exist"},
        BadCommandLine{"UnknownFormat", {"IN", "--format", "gml"},
                       "unknown --format 'gml' (snap, konect, sociopatterns or csv)"},
        BadCommandLine{"UnknownRole", {"IN", "--columns", "u,v,x"},
                       "--columns: unknown role 'x' (u, v, t, w or _)"},
        BadCommandLine{"RoleTwice", {"IN", "--columns", "u,v,t,t"}, "--columns: t is named twice"},
        BadCommandLine{"RoleMissing", {"IN", "--columns", "u,v,w"}, "--columns must name u, v and t"},
        BadCommandLine{"DelimiterWithoutCsv", {"IN", "--delimiter", ";"}, "--delimiter needs --format csv"},
        BadCommandLine{"LongDelimiter", {"IN", "--format", "csv", "--delimiter", ";;"},
                       "--delimiter ';;' is not one character"},
        BadCommandLine{"UnknownWeights", {"IN", "--weights", "random"}, "--weights 'random' (file or one)"},
        BadCommandLine{"UnknownFloatTimes", {"IN", "--float-times", "ceil"},
                       "--float-times 'ceil' (error, floor or round)"},
        BadCommandLine{"IdMapIsOutput", {"IN", "-o", "x.txt", "--idmap", "x.txt"},
                       "--idmap and the output are the same file"},
        BadCommandLine{"MissingValue", {"IN", "-o"}, "Option \xE2\x80\x98o\xE2\x80\x99 is missing an argument"},
        BadCommandLine{"LongArgument", {"IN", "--" + std::string(5000, 'a')},
                       "argument 2 ('--aaaaaaaaaaaaaaaaaa...') has 5002 bytes; at most 4096 are accepted"}),
    [](const ::testing::TestParamInfo<BadCommandLine>& info) { return std::string(info.param.name); });

// The input is read whole before the outputs are renamed into place, so an
// output naming the input would replace the data: refused, the input kept.
TEST(Import, OutputNamingTheInputIsRefused) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const std::string dir = testutil::temp_dir();
  const std::string data = testutil::read_file(fixtures + "snap.txt");
  testutil::write_file("in.txt", data);
  ASSERT_EQ(symlink("in.txt", (dir + "/link.txt").c_str()), 0);
  const std::vector<Case> cases = {
      {{"in.txt", "-o", "in.txt"}, "the output 'in.txt' is the input file"},
      {{"in.txt", "-o", "./in.txt"}, "the output './in.txt' is the input file"},
      {{"in.txt", "-o", "link.txt"}, "the output 'link.txt' is the input file"},
      {{"in.txt", "-o", "out.txt", "--idmap", "in.txt"}, "--idmap 'in.txt' is the input file"},
      {{"link.txt", "--idmap", dir + "/in.txt"}, "--idmap '" + dir + "/in.txt' is the input file"},
  };
  for (const Case& c : cases) {
    const RunResult r = run_import(c.args, "", dir);
    EXPECT_EQ(r.status, 2) << c.err;
    EXPECT_EQ(r.out, "") << c.err;
    EXPECT_EQ(r.err, "lindrak-import: error: " + c.err + "\n");
    EXPECT_EQ(testutil::read_file(dir + "/in.txt"), data) << c.err;
    EXPECT_EQ(files_in(dir), (std::vector<std::string>{"in.txt", "link.txt"})) << c.err;
  }
}

TEST(Import, HelpNamesEveryOption) {
  const RunResult r = run_import({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  for (const char* option : {"--output", "--format", "--columns", "--delimiter", "--header", "--member",
                             "--idmap", "--symmetric", "--weights", "--rebase-time", "--float-times"})
    EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

// A signal in the middle of a run removes the temporary output files.
TEST(Import, InterruptedRunLeavesNoFile) {
  const std::string dir = testutil::temp_dir();
  const std::string fifo = dir + "/.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Opened for writing (and reading, which does not block) first, so the
  // run's own open of the FIFO does not wait for a writer.
  const int writer = open(fifo.c_str(), O_RDWR);
  ASSERT_GE(writer, 0);
  const testutil::Started run = testutil::start_program(
      LINDRAK_IMPORT_BIN, {"-", "-o", "out.txt", "--idmap", "ids.txt"}, dir, "", fifo);
  ASSERT_GT(run.pid, 0);
  // Enough text for the format detection, which reads ahead.
  std::string lines;
  for (int i = 0; i < 20000; ++i) lines += "1 2 3\n";
  ASSERT_EQ(write(writer, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  // Wait until both temporary files exist, then stop the run.
  for (int i = 0; i < 500 && files_in(dir).size() < 3; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(files_in(dir).size(), 3u);
  kill(run.pid, SIGTERM);
  const RunResult r = testutil::finish(run);
  close(writer);
  EXPECT_EQ(r.status, 128 + SIGTERM);
  EXPECT_EQ(files_in(dir), std::vector<std::string>{".fifo"});
}

// A reader that stops early (`| head`) ends the run by SIGPIPE; the id map
// being written beside it must go too.
TEST(Import, ClosedOutputPipeLeavesNoFile) {
  const std::string dir = testutil::temp_dir();
  std::string text;
  for (int i = 0; i < 200000; ++i) text += std::to_string(i) + " " + std::to_string(i + 1) + " 5\n";
  testutil::write_file("in.txt", text);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);  // nobody reads
  std::vector<std::string> argv_text{LINDRAK_IMPORT_BIN, "in.txt", "--idmap", "ids.txt"};
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  EXPECT_TRUE(WIFSIGNALED(wstatus) && WTERMSIG(wstatus) == SIGPIPE);
  EXPECT_EQ(files_in(dir), std::vector<std::string>{"in.txt"});
}

// --- damaged, cut and ambiguous inputs --------------------------------

std::string lines_of_edges(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += std::to_string(i) + " " + std::to_string(i + 1) + " " + std::to_string(i) + "\n";
  return text;
}

std::string with_byte_changed(std::string data, std::size_t at, char mask) {
  data[at] = static_cast<char>(data[at] ^ mask);
  return data;
}

// A stored zip whose member text has one digit changed: the CRC no longer
// matches.
std::string zip_with_bad_crc() {
  std::string zip = testutil::stored_zip_of({{"e.txt", "1 2 3\n1 2 4\n"}});
  zip[zip.find("1 2 4") + 4] = '5';
  return zip;
}

// Many members, one with escape bytes in its name.
std::string tar_of_many() {
  testutil::Members members{{"\x1b[31mred.txt", "1 2 3\n"}};
  for (int i = 0; i < 2000; ++i) members.push_back({"m" + std::to_string(i) + ".txt", "1 2 3\n"});
  return testutil::tar_of(members);
}

struct DamagedInput {
  const char* name;
  std::string bytes;
  std::vector<std::string> args;
  std::string err;  // after "lindrak-import: error: in"
};

class DamagedInputs : public ::testing::TestWithParam<DamagedInput> {};

// Exit 1 naming the fault; no output file and no temporary file left, an
// old output kept.
TEST_P(DamagedInputs, AreRefusedAndReplaceNothing) {
  const DamagedInput& c = GetParam();
  const std::string dir = testutil::temp_dir();
  testutil::write_file("in", c.bytes);
  testutil::write_file("old.el", "OLD\n");
  for (const std::string out : {"out.el", "old.el"}) {
    std::vector<std::string> args{"in", "-o", out, "--idmap", "ids"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult r = run_import(args, "", dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "lindrak-import: error: in" + c.err + "\n");
    EXPECT_EQ(files_in(dir), (std::vector<std::string>{"in", "old.el"}));
    EXPECT_EQ(testutil::read_file(dir + "/old.el"), "OLD\n");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedInputs,
    ::testing::Values(
        DamagedInput{"GzipCutInItsTrailer", testutil::gzip_of("1 2 3\n").substr(0, 22), {},
                     ": cannot read: truncated gzip data"},
        DamagedInput{"LargeGzipCutInItsTrailer",
                     [] { const std::string gz = testutil::gzip_of(lines_of_edges(100000));
                          return gz.substr(0, gz.size() - 4); }(),
                     {}, ": cannot read: truncated gzip data"},
        DamagedInput{"GzipCrcAltered",
                     [] { const std::string gz = testutil::gzip_of("1 2 3\n");
                          return with_byte_changed(gz, gz.size() - 8, 1); }(),
                     {}, ": cannot read: damaged gzip data: incorrect data check"},
        DamagedInput{"GzipLengthAltered",
                     [] { const std::string gz = testutil::gzip_of("1 2 3\n");
                          return with_byte_changed(gz, gz.size() - 4, 1); }(),
                     {}, ": cannot read: damaged gzip data: incorrect length check"},
        DamagedInput{"GzipWithTrailingBytes", testutil::gzip_of("1 2 3\n") + "junk", {},
                     ": cannot read: data after the end of the gzip stream"},
        // The text goes bad before the CRC is checked: the CRC is the fault named.
        DamagedInput{"GzipTextAlteredBeforeItsEnd",
                     testutil::gzip_of("1 2 3\n1 2 4\n").substr(0, 10) + std::string("\x03\0", 2), {},
                     ": cannot read: truncated gzip data"},
        DamagedInput{"GzipLineWithoutEnd", testutil::gzip_of("1 2 3\n" + std::string(3 << 20, '7')), {},
                     ":2: the line is longer than 1048576 bytes (is the input a text file with line ends?)"},
        DamagedInput{"ZipCrcAltered", zip_with_bad_crc(), {},
                     ": cannot read: ZIP bad CRC: 0x1d6c4ecb should be 0x4777f8a"},
        DamagedInput{"TwoMembersMatchByName",
                     testutil::tar_of({{"x/e.txt", "1 2 3\n"}, {"y/e.txt", "4 5 6\n"}}),
                     {"--member", "e.txt"},
                     ": --member e.txt matches x/e.txt, y/e.txt; give the member's whole path"},
        DamagedInput{"ManyMembersListedInShort", tar_of_many(), {},
                     ": the archive holds 2,001 files (\\x1b[31mred.txt, m0.txt, m1.txt, m2.txt, "
                     "m3.txt and 1,996 more); choose one with --member"},
        DamagedInput{"MissingMemberListedInShort", tar_of_many(), {"--member", "none"},
                     ": the archive holds no file none (it holds \\x1b[31mred.txt, m0.txt, m1.txt, "
                     "m2.txt, m3.txt and 1,996 more)"}),
    [](const ::testing::TestParamInfo<DamagedInput>& info) { return std::string(info.param.name); });

// --member NAME: a member whose whole path is NAME wins over one that has
// NAME as its file name, whichever comes first; from a pipe, where the
// archive cannot be read again, a later exact match is an error.
TEST(ImportMembers, ExactPathWinsOverFileName) {
  const std::string dir = testutil::temp_dir();
  const std::string exact_out = "2 1 2\n0 1 9 1\n";
  for (const testutil::Members& members :
       {testutil::Members{{"x/e.txt", "1 2 3\n"}, {"e.txt", "7 8 9\n"}},
        testutil::Members{{"e.txt", "7 8 9\n"}, {"x/e.txt", "1 2 3\n"}}}) {
    testutil::write_file("m.tar", testutil::tar_of(members));
    RunResult r = run_import({"m.tar", "--member", "e.txt", "--quiet"}, "", dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, exact_out);
    r = run_import({"m.tar", "--member", "x/e.txt", "--quiet"}, "", dir);
    EXPECT_EQ(r.out, "2 1 2\n0 1 3 1\n");
    // Standard input from a file can be read again; a pipe cannot.
    r = run_import({"-", "--member", "e.txt", "--quiet"}, dir + "/m.tar", dir);
    EXPECT_EQ(r.out, exact_out);
    const std::string fifo = dir + "/fifo";
    unlink(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string tar = testutil::read_file(dir + "/m.tar");
    std::thread writer([&] {
      const int fd = open(fifo.c_str(), O_WRONLY);
      if (fd < 0) return;
      for (std::size_t done = 0; done < tar.size();) {
        const ssize_t n = write(fd, tar.data() + done, tar.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
      }
      close(fd);
    });
    r = run_import({"fifo", "--member", "e.txt", "--quiet"}, "", dir);
    // A run that never opened the FIFO leaves the writer waiting for a reader.
    const int unblock = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    writer.join();
    close(unblock);
    if (members[0].first == "e.txt") {
      EXPECT_EQ(r.out, exact_out);
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, "lindrak-import: error: fifo: --member e.txt: x/e.txt matched by its file "
                       "name, but the member e.txt itself comes later, and the input cannot be read "
                       "again; give it as a file\n");
    }
  }
}

// gzip files may be concatenated: every member is read, each checked.
TEST(ImportMembers, ConcatenatedGzipMembersAreOneText) {
  const std::string path =
      testutil::write_file("two.gz", testutil::gzip_of("1 2 5\n") + testutil::gzip_of("2 3 4\n"));
  const RunResult r = run_import({path, "--quiet"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "3 2 3\n1 2 4 1\n0 1 5 1\n");
}

// --- what standard error tells at the end --------------------------------

struct SummaryCase {
  const char* name;
  std::string content;
  std::vector<std::string> args;
  std::string err;  // every line after "lindrak-import: "
};

// A summary line, and warnings where the data looks wrong: times before 0
// (lindrak's label-setting criteria skip them) or columns in the wrong order.
std::string contacts_i_j_t() {
  std::mt19937 rng(3);
  std::string text;
  for (int t = 20; t <= 2000; t += 20) text += std::to_string(rng() % 40) + " " + std::to_string(40 + rng() % 40) + " " + std::to_string(t) + "\n";
  return text;
}

class Summaries : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(Summaries, TellTheFiguresAndWarn) {
  const SummaryCase& c = GetParam();
  testutil::write_file("in.txt", c.content);
  std::vector<std::string> args{"in.txt", "-o", "out.txt"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const RunResult r = run_import(args, "", testutil::temp_dir());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  std::string expected;
  for (const std::string& line : testutil::lines(c.err)) expected += "lindrak-import: " + line + "\n";
  EXPECT_EQ(r.err, expected);
}

const char* const before_zero =
    "warning: 2 edges have times before 0, which lindrak's criteria other than foremost leave "
    "out; --rebase-time shifts the times to start at 0\n";
const char* const swapped =
    ": are the columns in the right order? (--format, --columns)\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, Summaries,
    ::testing::Values(
        SummaryCase{"Figures", "1 2 5 3\n2 1 5 -1\n1 2 5 7\n3 3 9 2\n", {},
                    "3 vertices, 4 edges, 2 distinct times from 5 to 9, weights -1 to 7, 1 self-loop, "
                    "1 repeated edge\n"},
        SummaryCase{"SymmetricCountsWrittenEdges", "1 2 5\n1 1 6\n", {"--symmetric"},
                    "2 vertices, 3 edges, 2 distinct times from 5 to 6, weights 1 to 1, 1 self-loop, "
                    "0 repeated edges\n"},
        SummaryCase{"QuietSaysNothing", "1 2 5\n", {"--quiet"}, ""},
        SummaryCase{"TimesBeforeZero", "1 2 -5\n2 3 -1\n3 1 0\n", {},
                    std::string(before_zero) +
                        "3 vertices, 3 edges, 3 distinct times from -5 to 0, weights 1 to 1, "
                        "0 self-loops, 0 repeated edges\n"},
        SummaryCase{"TimesBeforeZeroWarnEvenQuiet", "1 2 -5\n2 3 -1\n", {"--quiet"}, before_zero},
        SummaryCase{"RebasedTimesAreNotBeforeZero", "1 2 -5\n2 3 -1\n", {"--rebase-time", "--quiet"}, ""},
        // An i j t file read as t i j: the times are person ids.
        SummaryCase{"TimeColumnReadAsAVertex", contacts_i_j_t(), {"--format", "sociopatterns", "--quiet"},
                    std::string("warning: the times go back and forth while the head (v) column only "
                                "rises, as times do") + swapped},
        SummaryCase{"UnixTimesReadAsVertices",
                    "1082040961 1 2\n1082040981 2 1\n1082041001 1 3\n", {"--quiet"},
                    std::string("warning: most tail (u) ids look like Unix times (such as 1082041001) "
                                "while the times do not") + swapped},
        SummaryCase{"RightOrderNoWarning", contacts_i_j_t(), {"--quiet"}, ""}),
    [](const ::testing::TestParamInfo<SummaryCase>& info) { return std::string(info.param.name); });

// --- where the outputs go ----------------------------------------------

// A FIFO, a character device, or a link to either is written straight
// through; the node stays what it was.
TEST(ImportOutputs, DevicesAndFifosAreWrittenStraightThrough) {
  const std::string dir = testutil::temp_dir();
  ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
  ASSERT_EQ(symlink("fifo", (dir + "/link").c_str()), 0);
  ASSERT_EQ(symlink("/dev/null", (dir + "/null").c_str()), 0);
  for (const std::string option : {"-o", "--idmap"}) {
    for (const std::string target : {"fifo", "link"}) {
      // A reader that does not block, so the run's open does not wait.
      const int reader = open((dir + "/fifo").c_str(), O_RDONLY | O_NONBLOCK);
      ASSERT_GE(reader, 0);
      std::vector<std::string> args{fixtures + "snap.txt", "--quiet", option, target};
      if (option == "--idmap") args.insert(args.end(), {"-o", "/dev/null"});
      const RunResult r = run_import(args, "", dir);
      EXPECT_EQ(r.status, 0) << option << " " << target << ": " << r.err;
      char text[4096];
      const ssize_t n = read(reader, text, sizeof text);
      close(reader);
      EXPECT_EQ(std::string(text, static_cast<std::size_t>(std::max<ssize_t>(n, 0))),
                option == "-o" ? snap_out : "0 10\n1 20\n2 30\n")
          << option << " " << target;
      struct stat st {};
      ASSERT_EQ(lstat((dir + "/fifo").c_str(), &st), 0);
      EXPECT_TRUE(S_ISFIFO(st.st_mode)) << option << " " << target;
      ASSERT_EQ(lstat((dir + "/link").c_str(), &st), 0);
      EXPECT_TRUE(S_ISLNK(st.st_mode)) << option << " " << target;
    }
    const RunResult r = run_import({fixtures + "snap.txt", "--quiet", option, "null"}, "", dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::filesystem::is_symlink(dir + "/null"));
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
  }
  EXPECT_EQ(files_in(dir), (std::vector<std::string>{"fifo", "link", "null"}));
}

// A link to a regular file is followed: the file is replaced, keeping its
// mode, and the link stays.
TEST(ImportOutputs, LinksAreFollowedAndModesKept) {
  const std::string dir = testutil::temp_dir();
  testutil::write_file("priv.el", "old\n");
  testutil::write_file("ids.txt", "old\n");
  ASSERT_EQ(chmod((dir + "/priv.el").c_str(), 0600), 0);
  ASSERT_EQ(chmod((dir + "/ids.txt").c_str(), 0640), 0);
  ASSERT_EQ(symlink("priv.el", (dir + "/link.el").c_str()), 0);
  const RunResult r =
      run_import({fixtures + "snap.txt", "--quiet", "-o", "link.el", "--idmap", "ids.txt"}, "", dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(testutil::read_file(dir + "/priv.el"), snap_out);
  EXPECT_TRUE(std::filesystem::is_symlink(dir + "/link.el"));
  struct stat st {};
  ASSERT_EQ(stat((dir + "/priv.el").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat((dir + "/ids.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(files_in(dir), (std::vector<std::string>{"ids.txt", "link.el", "priv.el"}));
}

// Refused before anything is written: two outputs that are one file, an
// output that is standard output's file, a closed standard output, an
// output that cannot be written; the old files stay as they were.
TEST(ImportOutputs, ClashesAndUnwritableTargetsReplaceNothing) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    testutil::Stdout stdout_to;
    int status;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"IdMapIsTheOutputByPath", {"-o", "o.el", "--idmap", "./o.el"}, testutil::Stdout::file, 2,
       "--idmap and the output are the same file"},
      {"IdMapIsTheOutputByLink", {"-o", "o.el", "--idmap", "o.link"}, testutil::Stdout::file, 2,
       "--idmap and the output are the same file"},
      {"NewFileTwiceByPath", {"-o", "new.el", "--idmap", "./new.el"}, testutil::Stdout::file, 2,
       "--idmap and the output are the same file"},
      {"IdMapIsStandardOutput", {"--idmap", ".stdout"}, testutil::Stdout::file, 2,
       "--idmap '.stdout' is the file standard output goes to"},
      {"OutputIsStandardOutput", {"-o", ".stdout"}, testutil::Stdout::file, 2,
       "the output '.stdout' is the file standard output goes to"},
      {"IdMapIsAFolder", {"-o", "o.el", "--idmap", "d"}, testutil::Stdout::file, 1,
       "d: cannot create the id map: Is a directory"},
      {"OutputInAMissingFolder", {"-o", "o.el", "--idmap", "none/ids"}, testutil::Stdout::file, 1,
       "none/ids: cannot create the id map: No such file or directory"},
      {"ClosedStandardOutput", {"--idmap", "ids"}, testutil::Stdout::closed, 1,
       "standard output: Bad file descriptor"},
      {"EmptyOutputName", {"-o", "", "--idmap", "ids"}, testutil::Stdout::file, 2,
       "--output: the file name is empty"},
      {"EmptyIdMapName", {"-o", "o.el", "--idmap", ""}, testutil::Stdout::file, 2,
       "--idmap: the file name is empty"},
  };
  for (const Case& c : cases) {
    const std::string dir = testutil::temp_dir();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir + "/d");
    testutil::write_file("o.el", "OLD\n");
    testutil::write_file("in.txt", testutil::read_file(fixtures + "snap.txt"));
    ASSERT_EQ(symlink("o.el", (dir + "/o.link").c_str()), 0);
    std::vector<std::string> args{"in.txt"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    testutil::RunOptions options;
    options.binary = LINDRAK_IMPORT_BIN;
    options.stdout_to = c.stdout_to;
    const RunResult r = testutil::run_lindrak_with(args, options);
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.err, "lindrak-import: error: " + c.err + "\n") << c.name;
    EXPECT_EQ(testutil::read_file(dir + "/o.el"), "OLD\n") << c.name;
    std::vector<std::string> left = files_in(dir);
    left.erase(std::remove(left.begin(), left.end(), ".stdout"), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"d", "in.txt", "o.el", "o.link"})) << c.name;
  }
}

// --- the library --------------------------------------------------------

TEST(VertexIds, NumbersFromFirstAppearanceAgreeWithAMap) {
  // Dense small numbers, sparse large ones, numbers that reach the dense
  // array only after it has grown, and names that look almost like numbers.
  std::mt19937_64 rng(7);
  std::vector<std::string> tokens;
  for (int i = 0; i < 200000; ++i) {
    switch (rng() % 5) {
      case 0: tokens.push_back(std::to_string(rng() % 1000)); break;
      case 1: tokens.push_back(std::to_string(rng() % 400000)); break;
      case 2: tokens.push_back(std::to_string(rng() % 1000000000000ULL)); break;
      case 3: tokens.push_back("0" + std::to_string(rng() % 100)); break;
      default: tokens.push_back("v" + std::to_string(rng() % 5000)); break;
    }
  }
  tokens.push_back("999999999999999999");   // 18 digits: still a number
  tokens.push_back("1000000000000000000");  // 19 digits: a name
  tokens.push_back("0");
  tokens.push_back("00");
  VertexIds ids(true);
  std::unordered_map<std::string, std::int64_t> reference;
  for (const std::string& t : tokens) {
    auto it = reference.find(t);
    const std::int64_t expected =
        it != reference.end() ? it->second : (reference[t] = static_cast<std::int64_t>(reference.size()));
    ASSERT_EQ(ids.id_of(t.data(), t.size()), expected) << t;
  }
  ASSERT_EQ(ids.size(), static_cast<std::int64_t>(reference.size()));
  for (const auto& [token, id] : reference) EXPECT_EQ(ids.original(id), token);
}

// The edge list the importer would write, through a real output file.
std::string convert(const ImportFormat& format, const std::string& text, std::size_t piece) {
  EdgeImporter edges(format, "in.txt", false);
  for (std::size_t i = 0; i < text.size(); i += piece)
    edges.feed(text.data() + i, std::min(piece, text.size() - i));
  edges.finish();
  const std::string path = testutil::temp_dir() + "/convert.txt";
  {
    OutputFile out(resolve_output(path, "the edge list"), "the edge list");
    write_edge_list(edges, edges.time_order(), out);
    out.put_in_place();
  }
  return testutil::read_file(path);
}

TEST(EdgeImporter, PiecesCutAnywhereGiveTheSameResult) {
  // Format, text and the header of the result.
  const std::vector<std::tuple<std::string, std::string, std::string>> cases{
      {"snap", "# c\r\n10 20 300\n20  30\t100\r\n\n\"x\" y 5 7\n30 10 200\n20 20 100", "5 5 5\n"},
      {"csv", "% c\r\n10,20,300\n\"a,b\" , 30,100\r\n\n\"x\"\"y\",y,5,7\n30,10,200\n20,20,100", "6 5 6\n"}};
  for (const auto& [name, text, header] : cases) {
    const ImportFormat format = format_named(name);
    const std::string whole = convert(format, text, text.size());
    EXPECT_EQ(whole.substr(0, header.size()), header) << name;
    for (std::size_t piece = 1; piece < text.size(); ++piece)
      ASSERT_EQ(convert(format, text, piece), whole) << name << ", piece " << piece;
  }
}

// A line beyond the limit is refused at its number whether it arrives
// whole or cut into pieces, before the pieces pile up in memory.
TEST(EdgeImporter, LongLineIsRefusedAtItsLineInAnyPieces) {
  const std::string text = "1 2 3\n" + std::string(EdgeImporter::max_line_bytes + 1, '7') + "\n1 2 3\n";
  for (std::size_t piece : {text.size(), std::size_t{1} << 16, std::size_t{4093}}) {
    EdgeImporter edges(format_named("snap"), "in.txt", false);
    try {
      for (std::size_t i = 0; i < text.size(); i += piece)
        edges.feed(text.data() + i, std::min(piece, text.size() - i));
      edges.finish();
      ADD_FAILURE() << "accepted in pieces of " << piece;
    } catch (const Error& e) {
      EXPECT_EQ(e.line, 2) << piece;
      EXPECT_EQ(e.what, "the line is longer than 1048576 bytes (is the input a text file with line ends?)");
    }
  }
}

// Random unsorted input against a plain reference: a map for the ids and a
// stable sort by time.
TEST(EdgeImporter, LargeUnsortedInputMatchesAStableSort) {
  std::mt19937 rng(11);
  std::ostringstream text;
  struct Ref {
    int u, v;
    long long t;
    int w;
  };
  std::vector<Ref> ref;
  std::map<std::string, int> id;
  auto id_of = [&](const std::string& s) {
    auto it = id.find(s);
    return it != id.end() ? it->second : (id[s] = static_cast<int>(id.size()));
  };
  for (int i = 0; i < 150000; ++i) {
    const std::string a = std::to_string(rng() % 50000 * 37);
    const std::string b = (rng() % 4 == 0 ? "n" : "") + std::to_string(rng() % 3000);
    const long long t = static_cast<long long>(rng() % 2000) - 1000;
    const int w = static_cast<int>(rng() % 10);
    text << a << ' ' << b << ' ' << t << ' ' << w << '\n';
    const int ua = id_of(a);
    const int vb = id_of(b);
    ref.push_back({ua, vb, t, w});
  }
  std::stable_sort(ref.begin(), ref.end(), [](const Ref& x, const Ref& y) { return x.t < y.t; });
  std::ostringstream expected;
  expected << id.size() << ' ' << ref.size() << ' ' << id.size() << '\n';
  for (const Ref& e : ref) expected << e.u << ' ' << e.v << ' ' << e.t << ' ' << e.w << '\n';
  EXPECT_EQ(convert(format_named("snap"), text.str(), 1 << 16), expected.str());
}

TEST(Progress, OnlyOnATerminalAndForALargeInput) {
  const std::uint64_t mb = 1 << 20;
  EXPECT_FALSE(progress_wanted(false, 1000 * mb, 1000 * mb));
  EXPECT_FALSE(progress_wanted(true, 10 * mb, 10 * mb));
  EXPECT_TRUE(progress_wanted(true, 100 * mb, 0));
  EXPECT_FALSE(progress_wanted(true, 0, 10 * mb));  // a pipe, so far small
  EXPECT_TRUE(progress_wanted(true, 0, 100 * mb));
  EXPECT_EQ(progress_text(123456789, 0, 1234567, 999), "123.5 MB read, 1,234,567 lines, 999 edges");
  EXPECT_EQ(progress_text(50, 200, 5, 1000), "0.0 MB read (25 %), 5 lines, 1,000 edges");
}

// --- lindrak -e on what lindrak-import reads -----------------------------

TEST(EdgeFileHint, CompressedAndHeaderlessFilesNameTheConverter) {
  struct Case {
    std::string file;
    std::string err;
  };
  const std::string tail = "; lindrak -e reads a plain edge list: convert the file with lindrak-import\n";
  const std::vector<Case> cases{
      {"snap.txt.gz", ": gzip-compressed file" + tail},
      {"snap.txt.bz2", ": bzip2-compressed file" + tail},
      {"snap.txt.xz", ": xz-compressed file" + tail},
      {"snap.zip", ": zip archive" + tail},
      {"snap.txt",
       ":1: header: vertex count: '#' is not an integer; the file has no numeric header "
       "'V E original_V': convert it with lindrak-import\n"},
      {"names.csv",
       ":1: header: vertex count: 'source,target,time,weight' is not an integer; the file has no "
       "numeric header 'V E original_V': convert it with lindrak-import\n"},
  };
  for (const Case& c : cases) {
    const RunResult r = testutil::run_lindrak({"-e", fixtures + c.file, "-a", "foremost"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "lindrak: error: " + fixtures + c.file + c.err);
  }
  // A raw SNAP file ("u v t" from its first line on) has numbers where the
  // header stands, but counts that do not fit together.
  testutil::write_file("raw.txt", "10 20 300\n");
  const RunResult r = testutil::run_lindrak({"-e", "raw.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "lindrak: error: raw.txt:1: header: original vertex count 300 is outside 0 to "
                   "the vertex count 10; an edge list as published has no header "
                   "'V E original_V': convert it with lindrak-import\n");
}

TEST(EdgeFileHint, ImportedFileRunsInLindrak) {
  const std::string dir = testutil::temp_dir();
  ASSERT_EQ(run_import({fixtures + "snap.txt.gz", "-o", "g.txt"}, "", dir).status, 0);
  const RunResult r = testutil::run_lindrak({"-e", "g.txt", "-a", "foremost", "-s", "1", "--print"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find("g.txt")),
            "i: 0 opt: 200\ni: 1 opt: 100\ni: 2 opt: 100\n");
}

// --- the real networks in ../shared/data, when they are there ------------

// The decompressed text of a file, through the importer's own source.
std::string decompressed(const std::string& path) {
  ImportSource in(path, "");
  std::string text;
  const char* data = nullptr;
  std::size_t size = 0;
  while (in.next_block(data, size)) text.append(data, size);
  return text;
}

std::vector<std::vector<std::string>> rows_of(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '%' || line[0] == '#') continue;
    std::istringstream fields(line);
    std::vector<std::string> row;
    std::string f;
    while (fields >> f) row.push_back(f);
    rows.push_back(row);
  }
  return rows;
}

struct Converted {
  std::vector<std::vector<std::string>> edges;  // after the header
  std::vector<std::string> header;
  std::vector<std::string> original;  // by new id
};

Converted convert_real(const std::vector<std::string>& args) {
  const std::string dir = testutil::temp_dir();
  std::vector<std::string> all = args;
  // Quiet: no summary; a warning would still show, and fail the test.
  all.insert(all.end(), {"-o", "out.txt", "--idmap", "ids.txt", "--quiet"});
  const RunResult r = run_import(all, "", dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  Converted c;
  c.edges = rows_of(testutil::read_file(dir + "/out.txt"));
  if (!c.edges.empty()) {
    c.header = c.edges.front();
    c.edges.erase(c.edges.begin());
  }
  for (const auto& row : rows_of(testutil::read_file(dir + "/ids.txt"))) {
    EXPECT_EQ(row.size(), 2u);
    EXPECT_EQ(row[0], std::to_string(c.original.size()));
    c.original.push_back(row[1]);
  }
  return c;
}

bool sorted_by_time(const Converted& c) {
  for (std::size_t i = 1; i < c.edges.size(); ++i)
    if (std::stoll(c.edges[i][2]) < std::stoll(c.edges[i - 1][2])) return false;
  return true;
}

using Quad = std::tuple<std::string, std::string, std::string, std::string>;

std::vector<Quad> originals(const Converted& c) {
  std::vector<Quad> out;
  for (const auto& e : c.edges)
    out.emplace_back(c.original.at(std::stoul(e[0])), c.original.at(std::stoul(e[1])), e[2], e[3]);
  std::sort(out.begin(), out.end());
  return out;
}

TEST(RealData, CollegeMsg) {
  const std::string path = shared_data + "CollegeMsg/CollegeMsg.txt.gz";
  if (!exists(path)) GTEST_SKIP() << path << " is not here";
  const Converted c = convert_real({path});
  EXPECT_EQ(c.header, (std::vector<std::string>{"1899", "59835", "1899"}));
  EXPECT_EQ(c.original.size(), 1899u);
  EXPECT_TRUE(sorted_by_time(c));
  std::vector<Quad> input;
  for (const auto& row : rows_of(decompressed(path))) input.emplace_back(row[0], row[1], row[2], "1");
  std::sort(input.begin(), input.end());
  EXPECT_EQ(originals(c), input);
}

TEST(RealData, BitcoinAlphaKeepsWeightAndTimeApart) {
  const std::string path = shared_data + "bitcoin-alpha/out.soc-sign-bitcoinalpha";
  if (!exists(path)) GTEST_SKIP() << path << " is not here";
  const Converted c = convert_real({path, "--format", "konect"});
  EXPECT_EQ(c.header, (std::vector<std::string>{"3783", "24186", "3783"}));
  EXPECT_TRUE(sorted_by_time(c));
  std::vector<Quad> input;
  for (const auto& row : rows_of(testutil::read_file(path)))
    input.emplace_back(row[0], row[1], row[3], row[2]);  // KONECT: u v w t
  std::sort(input.begin(), input.end());
  EXPECT_EQ(originals(c), input);
}

TEST(RealData, SfhhSymmetricDoublesEveryContact) {
  const std::string path = shared_data + "copresence-SFHH/tij_pres_SFHH.txt.zip";
  if (!exists(path)) GTEST_SKIP() << path << " is not here";
  const Converted c = convert_real({path, "--columns", "u,v,t", "--symmetric"});
  std::vector<Quad> expected;
  for (const auto& row : rows_of(decompressed(path))) {
    expected.emplace_back(row[0], row[1], row[2], "1");
    if (row[0] != row[1]) expected.emplace_back(row[1], row[0], row[2], "1");
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(c.header, (std::vector<std::string>{"403", std::to_string(expected.size()), "403"}));
  EXPECT_EQ(expected.size(), 2834970u);
  EXPECT_TRUE(sorted_by_time(c));
  EXPECT_EQ(originals(c), expected);
}

}  // namespace
