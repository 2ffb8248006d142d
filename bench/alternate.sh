#!/usr/bin/env bash
# The label-setting criteria of two lindrak binaries and the yardstick, run
# in turn round after round, so that a shared machine's load falls on all
# alike; prints per criterion the least search seconds per source of each
# (report field 23; the yardstick's search_s_per_src), without and with -p:
#   LIMIT=path/to/limit BEFORE=path/to/old/lindrak [ROUNDS=5] [RECORDS=0] \
#     bench/alternate.sh NEW GRAPH SOURCES [lindrak options, e.g. -b 100]
set -euo pipefail
new=$1 graph=$2 sources=$3
shift 3
rounds=${ROUNDS:-5}
limit=${LIMIT:?LIMIT names the yardstick}
before=${BEFORE:?BEFORE names the older lindrak}
records=${RECORDS:-1}
criteria=${CRITERIA:-fastest reverse hopcount cheapest minwait linear}
search_of() { tail -n 1 | awk -F, 'NF >= 25 { print $23 }'; }
least() { tr ' ' '\n' | grep . | sort -g | head -n 1; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "" || b == "" || b + 0 == 0) print "-"; else printf "%.2f", a / b }'; }
# The yardstick knows -b as well; other options are lindrak's alone.
limit_opts=()
for ((i = 1; i <= $#; ++i)); do
  if [ "${!i}" = -b ]; then
    j=$((i + 1))
    limit_opts=(-b "${!j}")
  fi
done
echo "| criterion | yardstick | before | x | new | x | before -p | new -p | new -p / without |"
echo "|---|---:|---:|---:|---:|---:|---:|---:|---:|"
for c in $criteria; do
  if [ "$c" = linear ]; then pick=(--linear); else pick=(-a "$c"); fi
  y="" a="" b="" ap="" bp=""
  for ((r = 0; r < rounds; ++r)); do
    y+=" $("$limit" "$graph" -f "$sources" -j 1 "${limit_opts[@]}" 2>/dev/null | tr ' ' '\n' |
      awk -F= '$1 == "search_s_per_src" { print $2 }')"
    a+=" $("$before" -e "$graph" -f "$sources" "${pick[@]}" "$@" | search_of)"
    b+=" $("$new" -e "$graph" -f "$sources" "${pick[@]}" "$@" | search_of)"
    if [ "$records" = 1 ]; then
      ap+=" $("$before" -e "$graph" -f "$sources" "${pick[@]}" -p "$@" | search_of)"
      bp+=" $("$new" -e "$graph" -f "$sources" "${pick[@]}" -p "$@" | search_of)"
    fi
  done
  y=$(echo "$y" | least) a=$(echo "$a" | least) b=$(echo "$b" | least)
  ap=$(echo "$ap" | least || true) bp=$(echo "$bp" | least || true)
  echo "| $c | $y | $a | $(ratio "$a" "$y") | $b | $(ratio "$b" "$y") | $ap | $bp | $(ratio "$bp" "$b") |"
done
