#!/usr/bin/env bash
# The label-setting criteria side by side with the yardstick's foremost
# search, in one invocation:
#   LIMIT=path/to/limit bench/label_setting.sh LINDRAK GRAPH SOURCES [GRAPH SOURCES ...]
# For every graph, dwell setting (BETAS, default "inf 100") and criterion
# (CRITERIA, default all label-setting ones and linear) it prints the mean
# search seconds per source (report field 23) and its ratio to the
# yardstick's (search_s_per_src, -j 1, the same sources), the same with -p
# and its ratio to the run without, and the peak resident memory per edge
# without -p (GNU time). Without LIMIT the ratio column stays empty. With
# BEFORE=path/to/an/older/lindrak its search time is shown too, from the
# same invocation; RECORDS=0 leaves out the runs with -p.
set -euo pipefail
bin=$1
shift
betas=${BETAS:-inf 100}
criteria=${CRITERIA:-fastest reverse hopcount cheapest minwait linear}
limit=${LIMIT:-}
before=${BEFORE:-}
records=${RECORDS:-1}
rss_kb() { awk -F': ' '/Maximum resident set size/ {print $2}' "$1"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "" || b == "" || b + 0 == 0) print "-"; else printf "%.2f", a / b }'; }
# Field 23 of the report: the mean search time (the path holds no comma).
search_of() { tail -n 1 | awk -F, 'NF >= 25 { print $23 }'; }
log=$(mktemp)
trap 'rm -f "$log"' EXIT
echo "| graph | dwell | criterion | before s/source | x yardstick | search s/source | x yardstick | with -p | x without -p | peak bytes/edge |"
echo "|---|---|---|---:|---:|---:|---:|---:|---:|---:|"
while [ $# -ge 2 ]; do
  graph=$1 sources=$2
  shift 2
  name=$(basename "$graph" .txt)
  E=$(head -c 200 "$graph" | tr -s ' \t\r\n' ' ' | awk '{print $2}')
  for b in $betas; do
    bopt=()
    [ "$b" = inf ] || bopt=(-b "$b")
    ref=""
    if [ -n "$limit" ]; then
      ref=$("$limit" "$graph" -f "$sources" -j 1 "${bopt[@]}" 2>/dev/null | tr ' ' '\n' |
        awk -F= '$1 == "search_s_per_src" {print $2}')
      echo "| $name | $b | yardstick foremost | | | $ref | 1 | | | |"
    fi
    for c in $criteria; do
      if [ "$c" = linear ]; then sel=(--linear); else sel=(-a "$c"); fi
      plain=$(/usr/bin/time -v "$bin" -e "$graph" -f "$sources" "${sel[@]}" "${bopt[@]}" 2>"$log" | search_of)
      rss=$(rss_kb "$log")
      with_p=""
      [ "$records" = 0 ] || with_p=$("$bin" -e "$graph" -f "$sources" "${sel[@]}" "${bopt[@]}" -p 2>/dev/null | search_of)
      old=""
      [ -z "$before" ] || old=$("$before" -e "$graph" -f "$sources" "${sel[@]}" "${bopt[@]}" 2>/dev/null | search_of)
      echo "| $name | $b | $c | $old | $(ratio "$old" "$ref") | $plain | $(ratio "$plain" "$ref") | $with_p | $(ratio "$with_p" "$plain") | $(awk -v k="$rss" -v e="$E" 'BEGIN { printf "%.1f", k * 1024 / e }') |"
    done
  done
done
