#include "support/test_util.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <fstream>
#include <sstream>

extern char** environ;

namespace testutil {

namespace {
// The folder of this test process's files.
std::string process_dir() {
  const char* base = std::getenv("TMPDIR");
  return std::string(base ? base : "/tmp") + "/lindrak_tests_" + std::to_string(getpid());
}

// CTest starts one process per test, each with its own folder: removed when
// the process's tests passed, kept (and named) when one failed, to look into.
class RemoveTestFiles : public ::testing::Environment {
 public:
  void TearDown() override {
    const std::string dir = process_dir();
    if (!::testing::UnitTest::GetInstance()->Passed()) {
      std::fprintf(stderr, "test files kept in %s\n", dir.c_str());
      return;
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
};
const ::testing::Environment* const remove_test_files =
    ::testing::AddGlobalTestEnvironment(new RemoveTestFiles);
}  // namespace

std::string temp_dir() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "global";
  for (char& c : name)
    if (c == '/') c = '_';
  std::string dir = process_dir() + "/" + name;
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
                      const std::string& workdir, const std::string& stdin_path) {
  return finish(start_program(binary, args, workdir.empty() ? temp_dir() : workdir, "", stdin_path));
}

namespace {
std::vector<char*> argv_of(std::vector<std::string>& text) {
  std::vector<char*> argv;
  for (std::string& a : text) argv.push_back(a.data());
  argv.push_back(nullptr);
  return argv;
}

int status_of(int wstatus) {
  return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
}
}  // namespace

RunResult run_lindrak_with(const std::vector<std::string>& args, const RunOptions& options) {
  const std::string dir = options.workdir.empty() ? temp_dir() : options.workdir;
  const std::string out_path = temp_dir() + "/.stdout";
  const std::string err_path = temp_dir() + "/.stderr";
  std::vector<std::string> argv_text{options.binary};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv = argv_of(argv_text);
  int pipe_ends[2] = {-1, -1};
  const bool to_pipe =
      options.stdout_to == Stdout::closed_pipe || options.stdout_to == Stdout::closed_pipe_signal;
  if (to_pipe && pipe(pipe_ends) != 0) ADD_FAILURE() << "no pipe";
  // The file size limit binds every file the run writes, so its stderr goes
  // through a pipe, which the limit does not bind.
  const bool limited = options.stdout_to == Stdout::file_limit;
  int err_pipe[2] = {-1, -1};
  if (limited && pipe(err_pipe) != 0) ADD_FAILURE() << "no pipe";
  RunResult r;
  const pid_t pid = fork();
  if (pid == 0) {
    // Only async-signal-safe calls from here on.
    int out = -1;
    switch (options.stdout_to) {
      case Stdout::file:
      case Stdout::file_limit:
        out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        break;
      case Stdout::dev_full:
        out = open("/dev/full", O_WRONLY);
        break;
      case Stdout::closed:
        break;
      case Stdout::closed_pipe:
      case Stdout::closed_pipe_signal:
        close(pipe_ends[0]);
        out = pipe_ends[1];
        break;
    }
    if (out >= 0 && out != 1) {
      dup2(out, 1);
      close(out);
    }
    if (out < 0) close(1);
    if (limited) {
      close(err_pipe[0]);
      dup2(err_pipe[1], 2);
      close(err_pipe[1]);
    } else {
      const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(err, 2);
      close(err);
    }
    signal(SIGPIPE, options.stdout_to == Stdout::closed_pipe ? SIG_IGN : SIG_DFL);
    if (options.stdout_to == Stdout::file_limit) {
      // Past the limit, write() fails with EFBIG once SIGXFSZ is ignored.
      signal(SIGXFSZ, SIG_IGN);
      struct rlimit limit {};
      limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(options.limit);
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (chdir(dir.c_str()) != 0) _exit(126);
    execve(argv[0], argv.data(), environ);
    _exit(127);
  }
  if (to_pipe) {
    close(pipe_ends[0]);
    close(pipe_ends[1]);
  }
  if (limited) close(err_pipe[1]);
  if (pid < 0) {
    ADD_FAILURE() << "cannot fork";
    return r;
  }
  if (limited) {
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(err_pipe[0], buffer, sizeof buffer)) > 0)
      r.err.append(buffer, static_cast<std::size_t>(got));
    close(err_pipe[0]);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  r.status = status_of(wstatus);
  if (options.stdout_to == Stdout::file || limited) r.out = read_file(out_path);
  if (!limited) r.err = read_file(err_path);
  return r;
}

Started start_lindrak(const std::vector<std::string>& args, const std::string& workdir,
                      const std::string& tag) {
  return start_program(LINDRAK_BIN, args, workdir, tag);
}

Started start_program(const std::string& binary, const std::vector<std::string>& args,
                      const std::string& workdir, const std::string& tag,
                      const std::string& stdin_path) {
  Started run;
  const std::string suffix = tag.empty() ? "" : "." + tag;
  run.out_path = temp_dir() + "/.stdout" + suffix;
  run.err_path = temp_dir() + "/.stderr" + suffix;
  std::vector<std::string> argv_text{binary};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv = argv_of(argv_text);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!stdin_path.empty())
    posix_spawn_file_actions_addopen(&actions, 0, stdin_path.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, run.out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, run.err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addchdir_np(&actions, workdir.c_str());
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
    ADD_FAILURE() << "cannot start " << binary;
  else
    run.pid = pid;
  posix_spawn_file_actions_destroy(&actions);
  return run;
}

bool finished(const Started& run, RunResult& r) {
  if (run.pid < 0) return true;
  int wstatus = 0;
  if (waitpid(run.pid, &wstatus, WNOHANG) != run.pid) return false;
  r.status = status_of(wstatus);
  r.out = read_file(run.out_path);
  r.err = read_file(run.err_path);
  return true;
}

RunResult finish(const Started& run) {
  RunResult r;
  if (run.pid < 0) return r;
  int wstatus = 0;
  waitpid(run.pid, &wstatus, 0);
  r.status = status_of(wstatus);
  r.out = read_file(run.out_path);
  r.err = read_file(run.err_path);
  return r;
}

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

int env_int(const char* name, int fallback) {
  const char* text = std::getenv(name);
  return text != nullptr ? std::atoi(text) : fallback;
}

std::vector<std::string> masked_lines(const std::string& out, const std::string& report_prefix) {
  std::vector<std::string> l = lines(out);
  for (std::string& line : l)
    if (line.rfind(report_prefix, 0) == 0) line = mask_times(line);
  return l;
}

std::vector<WalkRow> read_walk_rows(const std::string& csv, std::string* header) {
  std::vector<WalkRow> rows;
  std::istringstream in(csv);
  std::string line;
  std::getline(in, line);
  if (header != nullptr) *header = line;
  while (std::getline(in, line)) {
    WalkRow r{};
    char comma = 0;
    std::istringstream fields(line);
    fields >> r.source >> comma >> r.target >> comma >> r.hop >> comma >> r.tail >> comma >>
        r.head >> comma >> r.time;
    rows.push_back(r);
  }
  return rows;
}

}  // namespace testutil
