#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite.
# Extra arguments go to cmake's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
# The shard tests run GNU parallel, and the test of examples/study.py
# pandas and matplotlib; building needs none of them.
scripts/setup.sh parallel python3-pandas python3-matplotlib
scripts/build.sh "$@"
cd build
ctest --output-on-failure -j "$(nproc)"
