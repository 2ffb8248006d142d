#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite.
# Extra arguments go to cmake's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
# The shard tests run GNU parallel; building does not need it.
scripts/setup.sh parallel
scripts/build.sh "$@"
cd build
ctest --output-on-failure -j "$(nproc)"
