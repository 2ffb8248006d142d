#include "tools/lindrak_options.h"

#include "graph/limits.h"

const std::vector<OptionSpec>& lindrak_options() {
  using V = OptionValue;
  // In the order of the README's Options table.
  static const std::vector<OptionSpec> table = {
      {"edge", 'e', V::text, nullptr, "FILE", "the edge-list file; every run needs one"},
      {"algo", 'a', V::text, "algo1", "NAME,...",
       "criteria: foremost, fastest, reverse, hopcount, cheapest, minwait"},
      {"linear", 'l', V::flag, nullptr, nullptr,
       "run the linear combination of -u ... -z instead of --algo"},
      {"foremost", 'u', V::int32, "1", "N", "weight of foremost in the linear combination"},
      {"reverse", 'v', V::int32, "1", "N", "weight of reverse-foremost in the linear combination"},
      {"fastest", 'w', V::int32, "1", "N", "weight of fastest in the linear combination"},
      {"weight", 'x', V::int32, "1", "N", "weight of the edge weights in the linear combination"},
      {"hopcount", 'y', V::int32, "1", "N", "weight of the hop count in the linear combination"},
      {"waiting", 'z', V::int32, "1", "N", "weight of the waiting time in the linear combination"},
      {"beta", 'b', V::int32_list, "2147483647", "N,...",
       "dwell bounds for every input vertex, inf for none", "inf", infinity},
      {"node", 'n', V::text, nullptr, "FILE", "a dwell-time file; wins over --beta"},
      {"strict", 0, V::flag, nullptr, nullptr,
       "strict walks: each next edge strictly later than the one before"},
      {"from", 0, V::int32, nullptr, "T0", "only edges at time T0 or later take part"},
      {"until", 0, V::int32, nullptr, "T1", "only edges at time T1 or earlier take part"},
      {"sourcefile", 'f', V::text, nullptr, "FILE",
       "a source file; wins over --numsource and --source"},
      {"numsource", 0, V::int32, nullptr, "N", "N sources drawn at random"},
      {"source", 's', V::int32, "0", "N", "one source vertex"},
      {"all-sources", 0, V::flag, nullptr, nullptr, "every input vertex as a source, in order"},
      {"seed", 0, V::int32, nullptr, "S",
       "draw --numsource or --createList sources from seed S, the same on every run"},
      {"distinct", 0, V::flag, nullptr, nullptr,
       "draw --numsource or --createList sources without repeats"},
      {"print", 0, V::flag, nullptr, nullptr,
       "print every input vertex's optimum after each source, and the rebuilt walks"},
      {"backtracking", 'p', V::flag, nullptr, nullptr,
       "rebuild a walk to every reached vertex, time it, count walks with a cycle"},
      {"createList", 0, V::int32, nullptr, "N",
       "write N random sources for the edge file beside it and exit"},
      {"output", 'o', V::text, nullptr, "FILE",
       "the --createList file, instead of one beside the edge file"},
      {"per-source", 0, V::text, nullptr, "FILE", "write one CSV row per source to FILE"},
      {"values", 0, V::text, nullptr, "FILE",
       "write every source's value of every input vertex to FILE as CSV"},
      {"walks", 0, V::text, nullptr, "FILE",
       "with -p: every rebuilt walk, source first, with times, as CSV"},
      {"header", 0, V::flag, nullptr, nullptr,
       "print a line naming the report line's fields right before it"},
      {"progress", 0, V::flag, nullptr, nullptr,
       "show progress on standard error even when it is not a terminal"},
      {"quiet", 0, V::flag, nullptr, nullptr, "never show progress"},
      {"threads", 'j', V::int32, "1", "N",
       "run up to N sources at once, 0 for one per CPU this process may use"},
      {"help", 'h', V::flag, nullptr, nullptr, "print this text and exit"},
  };
  return table;
}
