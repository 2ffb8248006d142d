#include <gtest/gtest.h>

#include "support/test_util.h"

TEST(Smoke, EmptyCommandLinePointsToHelp) {
  testutil::RunResult r = testutil::run_lindrak({});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Run ./lindrak --help for a documentation.\n");
}
