#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite.
# Extra arguments go to cmake's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
# The shard tests run GNU parallel; building does not need it.
scripts/setup.sh parallel
# The Slurm tests start a one-node cluster (scripts/slurm_cluster.sh), which
# needs root; elsewhere they are skipped and say why.
if [ "$(id -u)" -eq 0 ]; then scripts/setup.sh slurm-wlm munge; fi
scripts/build.sh "$@"
cd build
status=0
ctest --output-on-failure -j "$(nproc)" || status=$?
# A skipped test's reason follows gtest's "Skipped" line in its output.
grep -A1 ': Skipped$' Testing/Temporary/LastTest.log | grep -v -e ': Skipped$' -e '^--$' |
  sort -u | sed 's/^/skipped: /' || true
exit "$status"
