#include "test_util.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

extern char** environ;

namespace testutil {

// The process id keeps concurrent test processes apart. The folder is emptied when its name
// differs from the previous call's, so repeated calls within one test keep the files already
// written.
std::string temp_dir() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "global";
  // Parameterised names hold slashes, which would nest folders: Criteria/Suite.Test/0 becomes
  // Criteria_Suite.Test_0.
  for (char& c : name)
    if (c == '/') c = '_';
  const char* base = std::getenv("TMPDIR");
  std::string dir = std::string(base ? base : "/tmp") + "/lindrak_tests_" +
                    std::to_string(getpid()) + "/" + name;
  static std::string last;
  if (dir != last) {
    std::string cmd = "rm -rf '" + dir + "' && mkdir -p '" + dir + "'";
    if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << "cannot create " << dir;
    last = dir;
  }
  return dir;
}

std::string write_file(const std::string& name, const std::string& content) {
  std::string path = temp_dir() + "/" + name;
  // The unnamed stream closes at the end of this statement, so the file is complete before its
  // path is returned.
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

RunResult run_lindrak(const std::vector<std::string>& args, const std::string& workdir) {
  return run_program(LINDRAK_BIN, args, workdir);
}

RunResult run_program(const std::string& binary, const std::vector<std::string>& args,
                      const std::string& workdir) {
  const std::string dir = workdir.empty() ? temp_dir() : workdir;
  const std::string out_path = temp_dir() + "/.stdout";
  const std::string err_path = temp_dir() + "/.stderr";
  std::vector<std::string> argv_text{binary};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  RunResult r;
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    ADD_FAILURE() << "cannot start " << binary;
    return r;
  }
  posix_spawn_file_actions_destroy(&actions);
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  r.out = read_file(out_path);
  r.err = read_file(err_path);
  return r;
}

// The line "a,,b," gives a, empty, b, empty; an empty line gives one empty field.
std::vector<std::string> split_fields(const std::string& line) {
  std::vector<std::string> fields;
  std::string current;
  for (char c : line) {
    if (c == ',') {
      fields.push_back(current);
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  fields.push_back(current);
  return fields;
}

std::string mask_times(const std::string& report_line) {
  std::vector<std::string> f = split_fields(report_line);
  // 1-based positions: read-in time 10, run times 18-23, rebuild times 31-36.
  auto mask = [&](std::size_t pos) {
    // An empty field stays empty, so a missing time still differs from a measured one.
    if (pos <= f.size() && !f[pos - 1].empty()) f[pos - 1] = "T";
  };
  mask(10);
  for (std::size_t p = 18; p <= 23; ++p) mask(p);
  if (f.size() > 36)
    for (std::size_t p = 31; p <= 36; ++p) mask(p);
  std::string joined;
  for (std::size_t i = 0; i < f.size(); ++i) {
    if (i > 0) joined += ',';
    joined += f[i];
  }
  return joined;
}

// Inner empty lines are kept, while a final newline adds no line.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::string current;
  for (char c : text) {
    if (c == '\n') {
      result.push_back(current);
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty()) result.push_back(current);
  return result;
}

}  // namespace testutil
