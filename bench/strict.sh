#!/usr/bin/env bash
# Strict walks and time windows, round after round so that a shared
# machine's load falls on all alike; prints the least of ROUNDS figures:
#  - strict foremost against the yardstick's --strict, unbounded and -b 100
#    (search seconds per source: report field 23, the yardstick's
#    search_s_per_src);
#  - every label criterion with and without --strict;
#  - a window of the first tenth of the time span (--until) against the
#    whole span, per source and with the read-in (the process's wall time).
#   LIMIT=path/to/limit [ROUNDS=5] [CRITERIA="fastest ..."] bench/strict.sh LINDRAK GRAPH SOURCES
set -euo pipefail
lindrak=$1 graph=$2 sources=$3
rounds=${ROUNDS:-5}
limit=${LIMIT:?LIMIT names the yardstick}
criteria=${CRITERIA:-fastest reverse hopcount cheapest minwait linear}
search_of() { tail -n 1 | awk -F, 'NF >= 25 { print $23 }'; }
least() { tr ' ' '\n' | grep . | sort -g | head -n 1; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "" || b == "" || b + 0 == 0) print "-"; else printf "%.2f", a / b }'; }
run() { "$lindrak" -e "$graph" -f "$sources" --quiet "$@" | search_of; }
# Wall seconds of a whole run, read-in included.
wall() {
  local t0 t1
  t0=$(date +%s.%N)
  "$lindrak" -e "$graph" -f "$sources" --quiet "$@" > /dev/null
  t1=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }'
}
pick() { if [ "$1" = linear ]; then echo --linear; else echo "-a $1"; fi; }

echo "strict foremost against the yardstick's --strict"
echo "| bound | yardstick --strict | lindrak --strict | x | lindrak without --strict |"
echo "|---|---:|---:|---:|---:|"
for b in 2147483647 100; do
  y="" s="" n=""
  for ((r = 0; r < rounds; ++r)); do
    y+=" $("$limit" "$graph" -f "$sources" -j 1 -b "$b" --strict 2>/dev/null | tr ' ' '\n' |
      awk -F= '$1 == "search_s_per_src" { print $2 }')"
    s+=" $(run -a foremost -b "$b" --strict)"
    n+=" $(run -a foremost -b "$b")"
  done
  y=$(echo "$y" | least) s=$(echo "$s" | least) n=$(echo "$n" | least)
  echo "| $b | $y | $s | $(ratio "$s" "$y") | $n |"
done

echo
echo "label criteria with and without --strict (unbounded)"
echo "| criterion | without | --strict | x |"
echo "|---|---:|---:|---:|"
for c in $criteria; do
  n="" s=""
  for ((r = 0; r < rounds; ++r)); do
    # shellcheck disable=SC2046
    n+=" $(run $(pick "$c"))"
    # shellcheck disable=SC2046
    s+=" $(run $(pick "$c") --strict)"
  done
  n=$(echo "$n" | least) s=$(echo "$s" | least)
  echo "| $c | $n | $s | $(ratio "$s" "$n") |"
done

# The first tenth of the time span: from the header's neighbour lines, the
# first and last edge's times.
first=$(awk 'NR == 2 { print $3; exit }' "$graph")
last=$(tail -n 1 "$graph" | awk '{ print $3 }')
until=$(awk -v a="$first" -v b="$last" 'BEGIN { printf "%d", a + (b - a) / 10 }')
echo
echo "a window of the first tenth of the time span (--until $until) against the whole span"
echo "| criterion | whole, per source | window, per source | x | whole, wall s | window, wall s | x |"
echo "|---|---:|---:|---:|---:|---:|---:|"
for c in foremost $criteria; do
  n="" s="" nw="" sw=""
  for ((r = 0; r < rounds; ++r)); do
    # shellcheck disable=SC2046
    n+=" $(run $(pick "$c"))"
    # shellcheck disable=SC2046
    s+=" $(run $(pick "$c") --until "$until")"
    # shellcheck disable=SC2046
    nw+=" $(wall $(pick "$c"))"
    # shellcheck disable=SC2046
    sw+=" $(wall $(pick "$c") --until "$until")"
  done
  n=$(echo "$n" | least) s=$(echo "$s" | least) nw=$(echo "$nw" | least) sw=$(echo "$sw" | least)
  echo "| $c | $n | $s | $(ratio "$s" "$n") | $nw | $sw | $(ratio "$sw" "$nw") |"
done
