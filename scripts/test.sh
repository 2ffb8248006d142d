#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite.
# Extra arguments go to cmake's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
# The shard tests run GNU parallel; building does not need it.
scripts/setup.sh parallel
# The Slurm tests start a one-node cluster (scripts/slurm_cluster.sh), which
# needs root; elsewhere they are skipped and say why.
# The test of examples/study_figure.py needs Debian's pandas and matplotlib,
# which nothing else does; as root they are installed, elsewhere it is skipped.
if [ "$(id -u)" -eq 0 ]; then
  scripts/setup.sh slurm-wlm munge python3-pandas python3-matplotlib
fi
scripts/build.sh "$@"
cd build
status=0
ctest --output-on-failure -j "$(nproc)" || status=$?
# A skipped test's reason follows gtest's "Skipped" line in its output, or
# a Python test's "skipped: " line.
log=Testing/Temporary/LastTest.log
{
  grep -A1 ': Skipped$' "$log" | grep -v -e ': Skipped$' -e '^--$'
  grep '^skipped: ' "$log" | sed 's/^skipped: //'
} | sort -u | sed 's/^/skipped: /' || true
exit "$status"
