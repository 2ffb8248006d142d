#include "support/outputs_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <tuple>

#include "outputs/statistics.h"
#include "support/test_util.h"
#include "util/csv.h"

namespace outputs {

std::string random_edge_file(std::mt19937& rng, int V, int E, int T, int aux) {
  std::uniform_int_distribution<int> vertex(0, V - 1), time(0, T - 1), weight(0, 9);
  std::vector<std::tuple<int, int, int, int>> edges;
  for (int i = 0; i < E; ++i) {
    const int t = time(rng);
    const int u = vertex(rng);
    int v = vertex(rng);
    if (v == u) v = (v + 1) % V;
    edges.emplace_back(t, u, v, weight(rng));
  }
  std::stable_sort(edges.begin(), edges.end(),
                   [](const auto& a, const auto& b) { return std::get<0>(a) < std::get<0>(b); });
  std::ostringstream out;
  out << V << ' ' << E << ' ' << V - aux << '\n';
  for (const auto& [t, u, v, w] : edges) out << u << ' ' << v << ' ' << t << ' ' << w << '\n';
  return out.str();
}

std::string random_sources(std::mt19937& rng, int V, int n) {
  std::uniform_int_distribution<int> vertex(0, V - 1);
  std::string text;
  for (int i = 0; i < n; ++i) text += std::to_string(vertex(rng)) + "\n";
  return text;
}

Table read_csv(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << "cannot read " << path;
  Table table;
  std::vector<std::string> row;
  long line = 0;
  while (read_csv_record(in, row, line)) table.push_back(row);
  return table;
}

std::vector<std::string> column(const Table& table, const std::string& name) {
  std::vector<std::string> values;
  if (table.empty()) return values;
  const auto at = std::find(table[0].begin(), table[0].end(), name);
  EXPECT_NE(at, table[0].end()) << "no column " << name;
  if (at == table[0].end()) return values;
  const std::size_t k = static_cast<std::size_t>(at - table[0].begin());
  for (std::size_t r = 1; r < table.size(); ++r) values.push_back(table[r].at(k));
  return values;
}

std::string as_report(double x) {
  std::ostringstream out;
  out << x;
  return out.str();
}

std::string report_summary(const std::vector<double>& values) {
  std::ostringstream out;
  print_summary(out, summarize(values));
  return out.str();
}

std::string fields(const std::string& report_line, int first, int last) {
  const std::vector<std::string> f = testutil::split_fields(report_line);
  std::string text;
  for (int i = first; i <= last && i <= static_cast<int>(f.size()); ++i) text += f[i - 1] + ",";
  return text;
}

std::string report_line(const std::string& out) {
  const std::vector<std::string> l = testutil::lines(out);
  return l.empty() ? "" : l.back();
}

}  // namespace outputs
