#include "outputs/report.h"

#include <ostream>

namespace {

template <typename T>
void field(std::ostream& out, const T& value) {
  out << value << ',' << std::flush;
}

const char* const statistic_names[] = {"min", "max", "median", "q1", "q3", "mean"};

void group_names(std::string& line, const char* group) {
  for (const char* s : statistic_names) line += std::string(group) + "_" + s + ",";
}

}  // namespace

void print_report(std::ostream& out, const RunReport& r) {
  field(out, r.edge);
  field(out, r.algo);
  field(out, r.V);
  field(out, r.E);
  field(out, static_cast<float>(r.E) / static_cast<float>(r.V));
  field(out, r.t_start);
  field(out, r.t_last);
  field(out, r.steps);
  field(out, r.beta);
  field(out, r.readin);
  field(out, r.sources);
  print_summary(out, r.visited);
  print_summary(out, r.search_time);
  field(out, r.backtracking ? 1 : 0);
  if (r.backtracking) {
    print_summary(out, r.cycles);
    print_summary(out, r.walk_time);
  }
  out << ',' << std::endl;
}

std::string report_header(bool backtracking) {
  std::string line =
      "edge_file,algo,V,E,avg_degree,t_start,t_last,time_steps,beta,readin_s,sources,";
  group_names(line, "visited");
  group_names(line, "search_s");
  line += "backtracking,";
  if (backtracking) {
    group_names(line, "cycles");
    group_names(line, "walk_s");
  }
  return line + ",";
}
