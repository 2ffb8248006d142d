#!/usr/bin/env bash
# Measures the walk rebuild (-p) of one binary on one graph:
#   bench/walks.sh BIN GRAPH SOURCES [CRITERION...]
# CRITERION is a name for -a, or "linear" for --linear; default: foremost.
# BETAS (default "inf 100") selects the dwell settings.
# Per criterion and dwell setting it runs the binary three times: without
# -p, with -p, and with -p --print (output to a scratch file), and prints
# one table row: the search seconds per source without and with records
# (report field 23), the rebuild seconds per source with and without
# --print (walk-time mean, field 36, times the number of walks per source),
# the rebuild's share of the search with records, and the wall times with
# their ratio to the run without -p.
set -euo pipefail
bin=$1 graph=$2 sources=$3
shift 3
crits=("$@")
[ ${#crits[@]} -gt 0 ] || crits=(foremost)
betas=${BETAS:-inf 100}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Runs the binary, leaves the report line in $scratch/report and the wall
# seconds in $scratch/wall; standard output goes to $scratch/out.
run() {
  /usr/bin/time -f %e -o "$scratch/wall" "$bin" "$@" > "$scratch/out"
  tail -n 1 "$scratch/out" > "$scratch/report"
}
field() { awk -F, -v n="$1" '{print $n}' "$scratch/report"; }

# Walks per source: the reached vertices (field 17, the mean) but the
# source. Exact for sources that reach themselves, as every label-setting
# source and every foremost source with an out-edge does.
walk_seconds() { awk -F, '{printf "%.6f", $36 * ($17 - 1)}' "$scratch/report"; }

echo "| graph | criterion | dwell | search s | search -p s | walks -p s | walks -p --print s | -p / search -p | --print / search -p | wall s | wall -p | wall -p --print |"
echo "|---|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
for c in "${crits[@]}"; do
  if [ "$c" = linear ]; then sel=(--linear); else sel=(-a "$c"); fi
  for b in $betas; do
    bopt=()
    [ "$b" = inf ] || bopt=(-b "$b")
    run -e "$graph" -f "$sources" "${sel[@]}" "${bopt[@]}"
    search=$(field 23) wall=$(cat "$scratch/wall")
    run -e "$graph" -f "$sources" "${sel[@]}" "${bopt[@]}" -p
    search_p=$(field 23) walks_p=$(walk_seconds) wall_p=$(cat "$scratch/wall")
    run -e "$graph" -f "$sources" "${sel[@]}" "${bopt[@]}" -p --print
    walks_print=$(walk_seconds) wall_print=$(cat "$scratch/wall")
    awk -v g="$(basename "$graph" .txt)" -v c="$c" -v b="$b" -v s="$search" -v sp="$search_p" \
        -v wp="$walks_p" -v wpp="$walks_print" -v w="$wall" -v wa="$wall_p" -v wb="$wall_print" \
        'function r(a, b) { return b > 0 ? a / b : 0 }
         BEGIN{printf "| %s | %s | %s | %.4f | %.4f | %s | %s | %.3f | %.3f | %.2f | %.2f (%.2fx) | %.2f (%.2fx) |\n",
               g, c, b, s, sp, wp, wpp, r(wp, sp), r(wpp, sp), w, wa, r(wa, w), wb, r(wb, w)}'
  done
done
