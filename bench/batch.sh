#!/usr/bin/env bash
# The batched foremost search beside the yardstick (one source at a time,
# -j 1), unbounded and with -b 100, run in turn round after round so that a
# shared machine's load falls on both alike; prints per graph and bound the
# least search seconds per source of each (report field 23; the yardstick's
# search_s_per_src) and their ratio:
#   LIMIT=path/to/limit [ROUNDS=3] bench/batch.sh LINDRAK GRAPH SOURCES [GRAPH SOURCES ...]
set -euo pipefail
bin=$1
shift
rounds=${ROUNDS:-3}
limit=${LIMIT:?LIMIT names the yardstick}
least() { tr ' ' '\n' | grep . | sort -g | head -n 1; }
echo "| graph | bound | yardstick s/source | batched s/source | batched / yardstick |"
echo "|---|---:|---:|---:|---:|"
while [ $# -ge 2 ]; do
  graph=$1 sources=$2
  shift 2
  for b in inf 100; do
    if [ "$b" = inf ]; then opts=(); else opts=(-b "$b"); fi
    y="" n=""
    for ((r = 0; r < rounds; ++r)); do
      y+=" $("$limit" "$graph" -f "$sources" -j 1 "${opts[@]}" 2>/dev/null | tr ' ' '\n' |
        awk -F= '$1 == "search_s_per_src" { print $2 }')"
      n+=" $("$bin" -e "$graph" -f "$sources" -a foremost "${opts[@]}" --quiet | tail -n 1 | awk -F, '{ print $23 }')"
    done
    y=$(least <<<"$y") n=$(least <<<"$n")
    echo "| $(basename "$graph") | $b | $y | $n | $(awk -v a="$n" -v b="$y" 'BEGIN { printf "%.3f", a / b }') |"
  done
done
