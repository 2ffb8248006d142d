// --createList replaces the list whole: through a temporary file beside it
// and a rename, so that no error, signal or concurrent run leaves a cut or
// mixed list, and a symbolic link at the list's path is replaced, not
// followed.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "test_util.h"

namespace fs = std::filesystem;
using testutil::read_file;
using testutil::RunResult;
using testutil::temp_dir;

namespace {

const char* const graph7 =
    "7 8 7\n0 1 1 1\n0 2 2 1\n1 3 3 1\n2 3 3 2\n3 4 5 1\n4 5 6 1\n5 6 7 1\n6 0 8 1\n";
// A header is all the generator reads; a large count makes long lines.
const char* const graph_million = "1000000 1 1000000\n0 0 1 1\n";

const std::string edge = "graphs/xxxxxxxxxroad.txt";

// The list an unseeded process writes: glibc's unseeded rand() is srand(1).
std::string expected_list(int n, int amount) {
  std::srand(1);
  std::string text;
  for (int i = 0; i < amount; ++i) text += std::to_string(std::rand() % n) + "\n";
  return text;
}

void put(const std::string& rel, const std::string& content) {
  fs::path p = fs::path(temp_dir()) / rel;
  fs::create_directories(p.parent_path());
  testutil::write_file(rel, content);
}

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

TEST(CreateListWhole, SymbolicLinkAtTheListIsReplacedNotFollowed) {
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
    if (c.target_exists && c.target != "xxxxxxxxxroad.txt") put("graphs/" + c.target, "keep\n");
    fs::create_symlink(c.target, list_path(5));

    RunResult r = testutil::run_lindrak({"-e", edge, "--createList", "5"});
    EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
    EXPECT_FALSE(fs::is_symlink(list_path(5))) << c.name;
    EXPECT_EQ(read_file(list_path(5)), expected_list(7, 5)) << c.name;
    EXPECT_EQ(read_file(temp_dir() + "/" + edge), graph7) << c.name;
    if (c.target_exists && c.target != "xxxxxxxxxroad.txt") {
      EXPECT_EQ(read_file(temp_dir() + "/graphs/" + c.target), "keep\n") << c.name;
    }
    if (!c.target_exists) {
      EXPECT_FALSE(fs::exists(temp_dir() + "/graphs/" + c.target)) << c.name;
    }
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
