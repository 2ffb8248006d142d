#include "reference_label_setting.h"

namespace reference {

void run(Graph& g, const std::string& algo, int source) {
  g.initial_variations(source);
  if (algo == "fastest") {
    g.criterion = "fastest";
    g.initial_algo2(source);
    g.single_source_fastest_walk(source);
  } else if (algo == "reverse") {
    g.criterion = "reverse";
    for (int i = 0; i < g.V; ++i) g.arr_time[static_cast<std::size_t>(i)] = reverse_unreached;
    g.arr_time[static_cast<std::size_t>(source)] = 0;
    g.initial_algo2(source);
    g.single_source_reverse_foremost_walk(source);
  } else if (algo == "hopcount") {
    g.criterion = "hopcount";
    g.initial_hop_count(source);
    g.min_hop_count(source);
  } else if (algo == "cheapest") {
    g.criterion = "cheapest";
    g.initial_cheapest(source);
    g.cheapest(source);
  } else if (algo == "minwait") {
    g.criterion = "minwait";
    g.c_waiting = 1;
    g.initial_min_waiting_time(source);
    g.min_waiting_time(source);
  }
}

void run_linear(Graph& g, int source, int c1, int c2, int c3, int c4, int c5, int c6) {
  g.c_foremost = c1;
  g.c_reverse = c2;
  g.c_fastest = c3;
  g.c_weight = c4;
  g.c_hopcount = c5;
  g.c_waiting = c6;
  g.criterion = "linear combination";
  g.initial_variations(source);
  g.initial_linear_combination(source);
  g.linear_combination(source);
}

}  // namespace reference
