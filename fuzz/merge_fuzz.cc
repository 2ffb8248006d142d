// lindrak-merge on arbitrary per-source (or values) files: the first byte
// says whether the input is one file or two (cut at the first form feed).
// Merging either throws Error with a message or gives reports whose
// statistics are in order.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "outputs/merge.h"
#include "util/error.h"

namespace {
void check_order(const Summary& s) {
  if (!s.min) return;
  FUZZ_CHECK(s.max && s.mean && *s.min <= *s.max && *s.min <= *s.mean && *s.mean <= *s.max);
  if (s.median && s.first && s.third)
    FUZZ_CHECK(*s.min <= *s.first && *s.first <= *s.median && *s.median <= *s.third && *s.third <= *s.max);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<std::string> paths;
  const std::size_t cut = text.find('\f');
  if ((data[0] & 1) != 0 && cut != std::string::npos) {
    paths.push_back(fuzz::write_input("a.csv", text.substr(0, cut)));
    paths.push_back(fuzz::write_input("b.csv", text.substr(cut + 1)));
  } else {
    paths.push_back(fuzz::write_input("a.csv", text));
  }
  try {
    MergeRequest request;
    request.files = paths;
    const MergeResult merged = merge_files(request);
    fuzz::QuietCout quiet;
    for (const RunReport& report : merged.reports) {
      check_order(report.visited);
      check_order(report.search_time);
      check_order(report.cycles);
      // Not the walk times: they come from each row's own shortest, longest
      // and total, which the merge takes as the row gives them.
      FUZZ_CHECK(report.walk_time.min.has_value() == report.walk_time.max.has_value());
      print_report(std::cout, report);
    }
  } catch (const Error& e) {
    FUZZ_CHECK(!e.message().empty());
  }
  return 0;
}
