#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang, the address and
# undefined-behaviour sanitizers on, and runs each for SECONDS seconds
# (default 60), all at once. Fails on any crash, leak, timeout, out-of-memory
# or sanitizer report; the input that caused it is kept in
# build-fuzz/artifacts/<target>/ and the log in build-fuzz/<target>.log.
# The seed corpora in fuzz/corpus/ are read, never written: what a run
# learns goes to build-fuzz/corpus/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
jobs=${LINDRAK_JOBS:-$(nproc)}
targets=(edge_reader dwell_reader source_reader whole_run merge import_source import_parse)

scripts/setup.sh clang libclang-rt-14-dev
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS=-O1 -DLINDRAK_FUZZ=ON -DLINDRAK_TESTS=OFF >/dev/null
cmake --build build-fuzz -j "$jobs" --target "${targets[@]/#/fuzz_}" >/dev/null

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
pids=()
for t in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/$t" "build-fuzz/artifacts/$t"
  build-fuzz/fuzz_$t -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="build-fuzz/artifacts/$t/" \
    "build-fuzz/corpus/$t" "fuzz/corpus/$t" >"build-fuzz/$t.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  status=0
  wait "${pids[$i]}" || status=$?
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "build-fuzz/$t.log" | tail -n 1 | grep -o '[0-9]*$' || true)
  # A sanitizer that only warned would leave status 0; its report fails too.
  if [ "$status" -ne 0 ] || grep -q -e 'runtime error:' -e 'ERROR: AddressSanitizer' \
    -e 'ERROR: LeakSanitizer' -e 'ERROR: libFuzzer' "build-fuzz/$t.log"; then
    echo "fuzz $t: FAILED (status $status) after ${runs:-?} runs; see build-fuzz/$t.log" >&2
    grep -m 5 -e 'ERROR' -e 'runtime error' -e 'SUMMARY' -e 'Test unit written' \
      "build-fuzz/$t.log" >&2 || true
    failed=1
  else
    echo "fuzz $t: clean, ${runs:-?} runs in ${seconds} s"
  fi
done
exit "$failed"
