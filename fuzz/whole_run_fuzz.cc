// Whole runs of the command on an arbitrary edge file: every criterion and
// the linear combination, with walks and printed values, unbounded and with
// a dwell bound. A run ends with status 0 or with one of the error statuses.
// Standard output is silenced; nothing is written but the input file.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/lindrak.h"
#include "fuzz_util.h"

namespace {
// Small graphs keep each run short; larger ones search the same way.
constexpr long long largest_vertex_count = 64;


int run(std::vector<std::string> args) {
  std::vector<char*> argv;
  static std::string name = "lindrak";
  argv.push_back(name.data());
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return lindrak_main(static_cast<int>(argv.size()) - 1, argv.data());
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  long long n = 0;
  if (fuzz::leading_number(data, size, n) && n > largest_vertex_count && n <= 2147483647LL)
    return 0;
  const std::string path = fuzz::write_input("g.txt", data, size);
  fuzz::QuietCout quiet;
  // Error lines go to stderr; send them where stdout goes.
  std::streambuf* err = std::cerr.rdbuf(std::cout.rdbuf());
  const std::vector<std::vector<std::string>> criteria = {
      {"-a", "foremost"}, {"-a", "fastest"},  {"-a", "reverse"}, {"-a", "hopcount"},
      {"-a", "cheapest"}, {"-a", "minwait"},  {"--linear"},
      {"--linear", "-u", "2", "-v", "0", "-w", "3", "-x", "1", "-y", "0", "-z", "2"}};
  for (const std::vector<std::string>& criterion : criteria) {
    for (const char* beta : {"", "2"}) {
      std::vector<std::string> args{"-e", path, "-p", "--print"};
      args.insert(args.end(), criterion.begin(), criterion.end());
      if (*beta != '\0') args.insert(args.end(), {"-b", beta});
      const int status = run(args);
      FUZZ_CHECK(status == 0 || status == 1);
    }
  }
  std::cerr.rdbuf(err);
  return 0;
}
