// Which edge a failing cost check names when steps are checked as a whole
// before their edges: the first failing edge in file order, whichever of its
// two forms (as an edge of the source or of another vertex) fails.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "test_util.h"

namespace {

struct OrderCase {
  const char* name;
  std::string edges;
  std::vector<std::string> args;
  std::string err;
};

void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class CostOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(CostOrder, NamesTheFirstFailingEdge) {
  const OrderCase& c = GetParam();
  testutil::write_file("g.txt", c.edges);
  std::vector<std::string> args{"-e", "g.txt", "-s", "0", "--print"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const testutil::RunResult r = testutil::run_lindrak(args);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "lindrak: error: " + c.err + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CostOrder,
    ::testing::Values(
        // The source form fails in the first step, another vertex's form
        // only in the second.
        OrderCase{"SourceFormInAnEarlierStep",
                  "3 2 3\n0 1 -2000000000 1\n1 2 2000000000 -5\n",
                  {"--linear", "-w", "1"},
                  "g.txt:2: linear combination: the cost of this edge as an edge of the source, "
                  "8000000002, leaves the 32-bit cost range 0 to 2147483646"},
        // Only the step's largest cost leaves the range as the source's.
        OrderCase{"OnlyTheLargestCostOfAStep", "3 3 3\n0 1 0 5\n1 2 0 2147483000\n0 2 1000 1\n",
                  {"--linear", "-x", "1", "-w", "1"},
                  "g.txt:3: linear combination: the cost of this edge as an edge of the source, "
                  "2147485001, leaves the 32-bit cost range 0 to 2147483646"},
        // A negative reverse weight: only the step's smallest cost goes
        // below 0 as the source's.
        OrderCase{"OnlyTheSmallestCostOfAStep", "3 3 3\n0 1 0 100\n1 2 0 3\n0 2 10 1\n",
                  {"--linear", "-v", "-5", "-x", "1"},
                  "g.txt:3: linear combination: the cost of this edge as an edge of the source, "
                  "-36, is negative"},
        // Another vertex's form fails on the step's second edge; the first
        // passes both.
        OrderCase{"AnotherVertexsFormOnASecondEdge", "3 3 3\n0 1 0 1\n0 2 0 -7\n1 2 5 1\n",
                  {"--linear", "-x", "1"},
                  "g.txt:3: linear combination: the cost of this edge as an edge of another "
                  "vertex, -6, is negative"}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return info.param.name; });

}  // namespace
