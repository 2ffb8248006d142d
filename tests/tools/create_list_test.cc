// --createList: where the list goes, what it holds, its errors; and that it
// replaces the list whole: through a temporary file beside it and a rename,
// so that no error, signal or concurrent run leaves a cut or mixed list; a
// symbolic link at the list's path is followed.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/test_util.h"

namespace fs = std::filesystem;
using testutil::read_file;
using testutil::run_lindrak;
using testutil::RunResult;
using testutil::temp_dir;

namespace {

using testutil::operator<<;

// Seven vertices, so the drawn numbers really are reduced modulo the count.
const char* const graph7 =
    "7 8 7\n0 1 1 1\n0 2 2 1\n1 3 3 1\n2 3 3 2\n3 4 5 1\n4 5 6 1\n5 6 7 1\n6 0 8 1\n";

// The list an unseeded process writes: glibc's unseeded rand() is srand(1).
std::string expected_list(int n, int amount) {
  std::srand(1);
  std::string text;
  for (int i = 0; i < amount; ++i) text += std::to_string(std::rand() % n) + "\n";
  return text;
}

// Writes `content` at `rel` below the test's folder, creating directories.
void put(const std::string& rel, const std::string& content) {
  fs::path p = fs::path(temp_dir()) / rel;
  fs::create_directories(p.parent_path());
  testutil::write_file(rel, content);
}

// Every file and directory below `root` with its content, the run's own
// captured output excluded.
std::map<std::string, std::string> snapshot(const std::string& root) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
    std::string rel = fs::relative(e.path(), root).string();
    if (rel == ".stdout" || rel == ".stderr") continue;
    files[rel] = e.is_directory() ? std::string("<dir>") : read_file(e.path().string());
  }
  return files;
}

struct NameCase {
  const char* name;
  std::string edge;  // path given to -e, relative to the working directory
  int amount;
  std::string list;  // where the list must appear
};

class ListName : public ::testing::TestWithParam<NameCase> {};

TEST_P(ListName, WritesTheDrawnSourcesBesideTheEdgeFile) {
  const NameCase& c = GetParam();
  put(c.edge, graph7);
  std::map<std::string, std::string> before = snapshot(temp_dir());

  testutil::RunResult r = run_lindrak({"-e", c.edge, "--createList", std::to_string(c.amount)});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  // The list's path, as written (not normalised), is the one line on stderr.
  ASSERT_FALSE(r.err.empty());
  EXPECT_EQ(r.err.back(), '\n');
  EXPECT_EQ(fs::path(r.err.substr(0, r.err.size() - 1)).lexically_normal().string(),
            fs::path(c.list).lexically_normal().string());

  std::map<std::string, std::string> after = snapshot(temp_dir());
  const std::string list = fs::path(c.list).lexically_normal().string();
  ASSERT_EQ(after.count(list), 1u) << "no file " << c.list;
  EXPECT_EQ(after[list], expected_list(7, c.amount));
  after.erase(list);
  EXPECT_EQ(after, before) << "only the list may be created";
}

INSTANTIATE_TEST_SUITE_P(
    CreateList, ListName,
    ::testing::Values(
        NameCase{"Example", "graphs/xxxxxxxxxroad.txt", 100, "graphs/source_100.road.txt"},
        NameCase{"NoSlash", "xxxxxxxxxroad.txt", 10, "source_10.road.txt"},
        NameCase{"RepeatedSlash", "data//graphs/xxxxxxxxxroad.txt", 3,
                 "data/graphs/source_3.road.txt"},
        NameCase{"ManyRepeatedSlashes", ".///data////graphs//xxxxxxxxxroad.txt", 4,
                 "data/graphs/source_4.road.txt"},
        NameCase{"DeepPath", "a/b/c/xxxxxxxxxroad.txt", 2, "a/b/c/source_2.road.txt"},
        NameCase{"DotsInDirectories", "g.v1/x.y/123456789.edges", 6, "g.v1/x.y/source_6..edges"},
        NameCase{"ExactlyNineDropped", "graphs/abcdefghiJ.txt", 5, "graphs/source_5.J.txt"},
        NameCase{"NineCharacterName", "graphs/123456789", 5, "graphs/source_5."},
        NameCase{"NineCharacterNameNoSlash", "123456789", 1, "source_1."},
        NameCase{"Zero", "graphs/xxxxxxxxxroad.txt", 0, "graphs/source_0.road.txt"},
        NameCase{"Negative", "graphs/xxxxxxxxxroad.txt", -3, "graphs/source_-3.road.txt"},
        NameCase{"OneSource", "graphs/xxxxxxxxxroad.txt", 1, "graphs/source_1.road.txt"}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return info.param.name; });

TEST(CreateList, DrawsModuloTheVertexCountOfTheHeader) {
  struct Case {
    int n;
    int amount;
  };
  for (Case c : {Case{1, 20}, Case{2, 50}, Case{3, 40}, Case{1000, 30}, Case{2147483647, 10}}) {
    put("graphs/xxxxxxxxxroad.txt", std::to_string(c.n) + " 1 " + std::to_string(c.n) +
                                        "\n0 0 1 1\n");
    testutil::RunResult r =
        run_lindrak({"-e", "graphs/xxxxxxxxxroad.txt", "--createList", std::to_string(c.amount)});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(temp_dir() + "/graphs/source_" + std::to_string(c.amount) + ".road.txt"),
              expected_list(c.n, c.amount))
        << "n = " << c.n;
  }
}

TEST(CreateList, ReadsOnlyTheFirstTwoHeaderNumbers) {
  // The edges are never read, so neither a broken edge list nor a header
  // without its third number stops the generator.
  for (const char* content : {"7 8 7\nthis is no edge list\n", "7 0", "7\n-5\n", " \t\n7 8"}) {
    put("graphs/xxxxxxxxxroad.txt", content);
    testutil::RunResult r = run_lindrak({"-e", "graphs/xxxxxxxxxroad.txt", "--createList", "12"});
    EXPECT_EQ(r.status, 0) << content << ": " << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(read_file(temp_dir() + "/graphs/source_12.road.txt"), expected_list(7, 12))
        << content;
  }
}

TEST(CreateList, OverwritesAnExistingList) {
  put("graphs/xxxxxxxxxroad.txt", graph7);
  std::string junk;
  for (int i = 0; i < 1000; ++i) junk += "999999\n";
  for (int amount : {3, 0, -1}) {
    const std::string list = "graphs/source_" + std::to_string(amount) + ".road.txt";
    put(list, junk);
    testutil::RunResult r =
        run_lindrak({"-e", "graphs/xxxxxxxxxroad.txt", "--createList", std::to_string(amount)});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(temp_dir() + "/" + list), expected_list(7, amount)) << amount;
  }
}

TEST(CreateList, TwoRunsWriteIdenticalFiles) {
  put("graphs/xxxxxxxxxroad.txt", graph7);
  const std::string list = temp_dir() + "/graphs/source_50.road.txt";
  ASSERT_EQ(run_lindrak({"-e", "graphs/xxxxxxxxxroad.txt", "--createList", "50"}).status, 0);
  const std::string first = read_file(list);
  ASSERT_EQ(run_lindrak({"-e", "graphs/xxxxxxxxxroad.txt", "--createList", "50"}).status, 0);
  EXPECT_EQ(read_file(list), first);
  EXPECT_EQ(first, expected_list(7, 50));
}

TEST(CreateList, AbsolutePathPutsTheListBesideTheEdgeFile) {
  put("graphs/xxxxxxxxxroad.txt", graph7);
  fs::create_directories(temp_dir() + "/elsewhere");
  const std::string edge = temp_dir() + "/graphs/xxxxxxxxxroad.txt";
  ASSERT_EQ(edge[0], '/');
  testutil::RunResult r =
      run_lindrak({"-e", edge, "--createList", "8"}, temp_dir() + "/elsewhere");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(read_file(temp_dir() + "/graphs/source_8.road.txt"), expected_list(7, 8));
  EXPECT_TRUE(fs::is_empty(temp_dir() + "/elsewhere")) << "nothing below the working directory";

  // Repeated leading slashes still name the root.
  r = run_lindrak({"-e", "//" + edge.substr(1), "--createList", "9"}, temp_dir() + "/elsewhere");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(temp_dir() + "/graphs/source_9.road.txt"), expected_list(7, 9));
  EXPECT_TRUE(fs::is_empty(temp_dir() + "/elsewhere"));
}

struct ErrorCase {
  const char* name;
  std::map<std::string, std::string> files;  // written before the run
  std::vector<std::string> dirs;             // created before the run
  std::string edge;
  int amount;
  std::string err;
};

class ListError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ListError, ReportsAndWritesNoFile) {
  const ErrorCase& c = GetParam();
  for (const auto& [path, content] : c.files) put(path, content);
  for (const std::string& d : c.dirs) fs::create_directories(temp_dir() + "/" + d);
  std::map<std::string, std::string> before = snapshot(temp_dir());

  testutil::RunResult r = run_lindrak({"-e", c.edge, "--createList", std::to_string(c.amount)});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(snapshot(temp_dir()), before) << "no file may be created or changed";
}

const std::string old_list = "graphs/source_5.road.txt";
const std::string edge_at = "graphs/xxxxxxxxxroad.txt";

std::map<std::string, std::string> header(const std::string& content) {
  // An older list of the same name must survive a refused run.
  return {{edge_at, content}, {old_list, "1\n2\n"}};
}

std::string long_name(std::size_t length) { return std::string(length, 'y'); }

INSTANTIATE_TEST_SUITE_P(
    CreateList, ListError,
    ::testing::Values(
        ErrorCase{"EdgeFileMissing", {{old_list, "1\n"}}, {}, "graphs/xxxxxxxxxmissing.txt", 5,
                  "lindrak: error: graphs/xxxxxxxxxmissing.txt: cannot open edge file: No such "
                  "file or directory\n"},
        ErrorCase{"EdgeDirectoryMissing", {}, {}, "nodir/xxxxxxxxxroad.txt", 5,
                  "lindrak: error: nodir/xxxxxxxxxroad.txt: cannot open edge file: No such file "
                  "or directory\n"},
        ErrorCase{"EmptyEdgeFile", header(""), {}, edge_at, 5,
                  "lindrak: error: graphs/xxxxxxxxxroad.txt:1: header: vertex count: the file "
                  "ends\n"},
        ErrorCase{"VertexCountNotNumeric", header("abc 3\n"), {}, edge_at, 5,
                  "lindrak: error: graphs/xxxxxxxxxroad.txt:1: header: vertex count: 'abc' is not "
                  "an integer\n"},
        ErrorCase{"VertexCountWithTrailingText", header("7x 3\n"), {}, edge_at, 5,
                  "lindrak: error: graphs/xxxxxxxxxroad.txt:1: header: vertex count: '7x' is not "
                  "an integer\n"},
        ErrorCase{"OnlyOneNumber", header("7\n"), {}, edge_at, 5,
                  "lindrak: error: graphs/xxxxxxxxxroad.txt:1: header: edge count: the file "
                  "ends\n"},
        ErrorCase{"EdgeCountNotNumeric", header("7\n\nedges 3\n"), {}, edge_at, 5,
                  "lindrak: error: graphs/xxxxxxxxxroad.txt:3: header: edge count: 'edges' is "
                  "not an integer\n"},
        ErrorCase{"VertexCountBeyond32Bits", header("4294967303 3\n"), {}, edge_at, 5,
                  "lindrak: error: graphs/xxxxxxxxxroad.txt:1: header: vertex count: 4294967303 "
                  "is out of range\n"},
        ErrorCase{"VertexCountZero", header("0 3 0\n"), {}, edge_at, 5,
                  "lindrak: error: graphs/xxxxxxxxxroad.txt:1: header: vertex count 0 is below 1, "
                  "so there is no vertex to draw\n"},
        ErrorCase{"VertexCountNegative", header("\n-4 3 0\n"), {}, edge_at, 5,
                  "lindrak: error: graphs/xxxxxxxxxroad.txt:2: header: vertex count -4 is below "
                  "1, so there is no vertex to draw\n"},
        ErrorCase{"VertexCountZeroWithNoList", header("0 3 0\n"), {}, edge_at, 0,
                  "lindrak: error: graphs/xxxxxxxxxroad.txt:1: header: vertex count 0 is below 1, "
                  "so there is no vertex to draw\n"},
        ErrorCase{"NameOfEightCharacters", {{"graphs/road.txt", graph7}}, {}, "graphs/road.txt", 5,
                  "lindrak: error: graphs/road.txt: file name 'road.txt' is shorter than 9 "
                  "characters; the source list's name drops its first 9\n"},
        ErrorCase{"ShortNameInLongDirectory", {{"xxxxxxxxxxxx/a.txt", graph7}}, {},
                  "xxxxxxxxxxxx/a.txt", 5,
                  "lindrak: error: xxxxxxxxxxxx/a.txt: file name 'a.txt' is shorter than 9 "
                  "characters; the source list's name drops its first 9\n"},
        ErrorCase{"ShortNameNoSlash", {{"g.txt", graph7}}, {}, "g.txt", 5,
                  "lindrak: error: g.txt: file name 'g.txt' is shorter than 9 characters; the "
                  "source list's name drops its first 9\n"},
        ErrorCase{"ListNameIsADirectory", {{edge_at, graph7}}, {old_list}, edge_at, 5,
                  "lindrak: error: graphs/source_5.road.txt: cannot create source list: Is a "
                  "directory\n"},
        ErrorCase{"ListWouldOverwriteTheEdgeFile", {{"graphs/source_5.txt", graph7}}, {},
                  "graphs/source_5.txt", 5,
                  "lindrak: error: graphs/source_5.txt: the source list would overwrite the edge "
                  "file\n"},
        ErrorCase{"ListNameTooLong", {{long_name(255), graph7}}, {}, long_name(255), 10,
                  "lindrak: error: source_10." + long_name(246) +
                      ": cannot create source list: File name too long\n"}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return info.param.name; });

TEST(CreateList, ReadOnlyDirectoryIsReported) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  put(edge_at, graph7);
  ASSERT_EQ(chmod((temp_dir() + "/graphs").c_str(), 0555), 0);
  testutil::RunResult r = run_lindrak({"-e", edge_at, "--createList", "5"});
  chmod((temp_dir() + "/graphs").c_str(), 0755);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "lindrak: error: graphs/source_5.road.txt: cannot create source list: Permission "
            "denied\n");
  EXPECT_FALSE(fs::exists(temp_dir() + "/" + old_list));
}

// The lines a run prints before its report line.
std::vector<std::string> printed_blocks(const testutil::RunResult& r) {
  std::vector<std::string> l = testutil::lines(r.out);
  EXPECT_FALSE(l.empty());
  if (!l.empty()) l.pop_back();
  return l;
}

TEST(CreateList, ListIsReadBackAsTheSameSources) {
  put(edge_at, graph7);
  ASSERT_EQ(run_lindrak({"-e", edge_at, "--createList", "25"}).status, 0);
  const std::string list = "graphs/source_25.road.txt";
  std::vector<std::string> drawn = testutil::lines(read_file(temp_dir() + "/" + list));
  ASSERT_EQ(drawn.size(), 25u);

  testutil::RunResult all = run_lindrak({"-e", edge_at, "-f", list, "-a", "foremost", "--print"});
  ASSERT_EQ(all.status, 0) << all.err;
  std::vector<std::string> report = testutil::split_fields(testutil::lines(all.out).back());
  ASSERT_GT(report.size(), 10u);
  EXPECT_EQ(report[10], "25");

  // One run per listed source, in the list's order.
  std::vector<std::string> one_by_one;
  for (const std::string& s : drawn) {
    testutil::RunResult one = run_lindrak({"-e", edge_at, "-s", s, "-a", "foremost", "--print"});
    ASSERT_EQ(one.status, 0) << one.err;
    for (const std::string& line : printed_blocks(one)) one_by_one.push_back(line);
  }
  EXPECT_EQ(printed_blocks(all), one_by_one);
  EXPECT_EQ(one_by_one.size(), 25u * 7u);
}

// A header is all the generator reads; a large count makes long lines.
const char* const graph_million = "1000000 1 1000000\n0 0 1 1\n";

const std::string edge = "graphs/xxxxxxxxxroad.txt";

// The names in the edge file's folder.
std::set<std::string> names_in_graphs() {
  std::set<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(temp_dir() + "/graphs"))
    names.insert(e.path().filename().string());
  return names;
}

std::string list_path(int amount) {
  return temp_dir() + "/graphs/source_" + std::to_string(amount) + ".road.txt";
}

// One rule for every output: a link is followed, the file it leads to is
// replaced (or created), the link stays; one that leads to the edge file is
// refused.
TEST(CreateListWhole, SymbolicLinkAtTheListIsFollowed) {
  struct Case {
    const char* name;
    std::string target;  // relative to graphs/
    bool target_exists;
  };
  for (const Case& c : {Case{"ToAnotherFile", "other.txt", true},
                        Case{"Dangling", "nowhere.txt", false},
                        Case{"ToTheEdgeFile", "xxxxxxxxxroad.txt", true}}) {
    fs::remove_all(temp_dir() + "/graphs");
    put(edge, graph7);
    const bool to_edge_file = c.target == "xxxxxxxxxroad.txt";
    if (c.target_exists && !to_edge_file) put("graphs/" + c.target, "keep\n");
    fs::create_symlink(c.target, list_path(5));

    RunResult r = testutil::run_lindrak({"-e", edge, "--createList", "5"});
    EXPECT_TRUE(fs::is_symlink(list_path(5))) << c.name;
    EXPECT_EQ(read_file(temp_dir() + "/" + edge), graph7) << c.name;
    if (to_edge_file) {
      EXPECT_EQ(r.status, 1) << c.name;
      EXPECT_EQ(r.err, "lindrak: error: graphs/source_5.road.txt: the source list would overwrite "
                       "the edge file\n");
    } else {
      EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
      EXPECT_EQ(read_file(temp_dir() + "/graphs/" + c.target), expected_list(7, 5)) << c.name;
    }
    EXPECT_EQ(names_in_graphs().size(), to_edge_file ? 2u : 3u) << c.name;
  }
}

TEST(CreateListWhole, LeavesOnlyTheListBehind) {
  put(edge, graph7);
  for (int amount : {0, 1, 1000}) {
    RunResult r = testutil::run_lindrak({"-e", edge, "--createList", std::to_string(amount)});
    EXPECT_EQ(r.status, 0) << r.err;
  }
  EXPECT_EQ(names_in_graphs(), (std::set<std::string>{"xxxxxxxxxroad.txt", "source_0.road.txt",
                                                      "source_1.road.txt", "source_1000.road.txt"}));
}

TEST(CreateListWhole, NewListHasTheModeOfANewFile) {
  put(edge, graph7);
  ASSERT_EQ(testutil::run_lindrak({"-e", edge, "--createList", "3"}).status, 0);
  const mode_t mask = umask(0);
  umask(mask);
  const fs::perms expected = static_cast<fs::perms>(0666 & ~mask);
  EXPECT_EQ(fs::status(list_path(3)).permissions() & fs::perms::all, expected);
}

// A list that replaces an old one keeps the old one's mode; a FIFO at the
// list's path is written straight through and stays a FIFO.
TEST(CreateListWhole, ReplacedListKeepsItsModeAndAFifoStays) {
  put(edge, graph7);
  put("graphs/source_3.road.txt", "old\n");
  fs::permissions(list_path(3), static_cast<fs::perms>(0600));
  ASSERT_EQ(testutil::run_lindrak({"-e", edge, "--createList", "3"}).status, 0);
  EXPECT_EQ(fs::status(list_path(3)).permissions() & fs::perms::all, static_cast<fs::perms>(0600));
  EXPECT_EQ(read_file(list_path(3)), expected_list(7, 3));

  ASSERT_EQ(mkfifo(list_path(4).c_str(), 0600), 0);
  const int reader = open(list_path(4).c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const RunResult r = testutil::run_lindrak({"-e", edge, "--createList", "4"});
  EXPECT_EQ(r.status, 0) << r.err;
  char text[256];
  const ssize_t n = read(reader, text, sizeof text);
  close(reader);
  EXPECT_EQ(std::string(text, static_cast<std::size_t>(std::max<ssize_t>(n, 0))), expected_list(7, 4));
  EXPECT_TRUE(fs::is_fifo(list_path(4)));
}

TEST(CreateListWhole, FailedWriteKeepsTheOldListAndNoTemporaryFile) {
  put(edge, graph7);
  put("graphs/source_100000.road.txt", "1\n2\n");
  testutil::RunOptions options;
  options.stdout_to = testutil::Stdout::file_limit;
  options.limit = 4096;  // binds the list as well
  RunResult r = testutil::run_lindrak_with({"-e", edge, "--createList", "100000"}, options);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "lindrak: error: graphs/source_100000.road.txt: cannot write source list: File too "
            "large\n");
  EXPECT_EQ(read_file(list_path(100000)), "1\n2\n");
  EXPECT_EQ(names_in_graphs(),
            (std::set<std::string>{"xxxxxxxxxroad.txt", "source_100000.road.txt"}));
}

// Two runs write the same list at once while the test keeps reading it:
// whenever the list is there, it is the whole list.
TEST(CreateListWhole, ConcurrentRunsAndReadersSeeOnlyWholeLists) {
  put(edge, graph_million);
  const int amount = 1000000;
  const std::string whole = expected_list(1000000, amount);
  const std::string dir = temp_dir();
  std::vector<testutil::Started> runs;
  for (const char* tag : {"a", "b"})
    runs.push_back(testutil::start_lindrak({"-e", edge, "--createList", std::to_string(amount)},
                                           dir, tag));
  std::vector<RunResult> results(runs.size());
  std::vector<bool> done(runs.size(), false);
  int reads = 0;
  int cut = 0;
  while (!(done[0] && done[1])) {
    for (std::size_t i = 0; i < runs.size(); ++i)
      if (!done[i]) done[i] = testutil::finished(runs[i], results[i]);
    if (fs::exists(list_path(amount))) {
      ++reads;
      if (read_file(list_path(amount)) != whole) ++cut;
    }
  }
  for (const RunResult& r : results) {
    EXPECT_EQ(r.status, 0) << r.err;
    // The one line on stderr names the list written.
    EXPECT_EQ(r.err, "graphs/source_" + std::to_string(amount) + ".road.txt\n");
  }
  EXPECT_EQ(cut, 0) << "of " << reads << " reads of the list";
  EXPECT_EQ(read_file(list_path(amount)), whole);
  EXPECT_EQ(names_in_graphs(),
            (std::set<std::string>{"xxxxxxxxxroad.txt", "source_1000000.road.txt"}));
}

// A signal in the middle of a long list leaves the list's path as it was:
// absent, or holding the older list.
TEST(CreateListWhole, InterruptedRunLeavesNoCutList) {
  const int amount = 50000000;
  for (int sig : {SIGTERM, SIGINT}) {
    for (bool old_list : {false, true}) {
      fs::remove_all(temp_dir() + "/graphs");
      put(edge, graph_million);
      if (old_list) put("graphs/source_50000000.road.txt", "1\n2\n");
      const std::set<std::string> before = names_in_graphs();
      testutil::Started run =
          testutil::start_lindrak({"-e", edge, "--createList", std::to_string(amount)},
                                  temp_dir(), "run");
      // Wait until the run is writing: a file appears beside the edge file
      // (the temporary list, or a list being cut).
      RunResult r;
      bool ended = false;
      for (int i = 0; i < 20000 && !ended; ++i) {
        std::set<std::string> now = names_in_graphs();
        bool writing = false;
        for (const std::string& name : now)
          if (before.count(name) == 0 || (old_list && fs::file_size(list_path(amount)) != 4))
            writing = true;
        if (writing) break;
        ended = testutil::finished(run, r);
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
      ASSERT_FALSE(ended) << "the run ended before it was seen writing: " << r.err;
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      kill(run.pid, sig);
      r = testutil::finish(run);
      if (r.status == 0) {
        // Too quick to stop: then the list must be whole.
        EXPECT_EQ(read_file(list_path(amount)), expected_list(1000000, amount));
        continue;
      }
      EXPECT_EQ(r.status, 128 + sig);
      EXPECT_EQ(names_in_graphs(), before) << "signal " << sig << ", old list " << old_list;
      if (old_list) {
        EXPECT_EQ(read_file(list_path(amount)), "1\n2\n");
      }
    }
  }
}

}  // namespace
