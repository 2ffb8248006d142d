#!/usr/bin/env bash
# Records what lindrak prints (optimum lines with --print, walks with
# -p --print, the report of -p alone, which counts the walks' cycles
# without rebuilding them, and the run report with its run-time fields
# masked) so that two builds can be compared byte for byte:
#   bench/exact.sh BIN OUTDIR GRAPH SOURCES [CRITERION...]
# CRITERION is a name for -a, or "linear" for --linear; default: foremost.
# Standard error and the exit status are recorded too.
# With WALK_SOURCES=FILE the walk runs use that (smaller) source file; with
# NO_WALKS=1 only the --print runs are made (for graphs too big for walks).
set -euo pipefail
bin=$1 out=$2 graph=$3 sources=$4
shift 4
crits=("$@")
[ ${#crits[@]} -gt 0 ] || crits=(foremost)
walk_sources=${WALK_SOURCES:-$sources}
mkdir -p "$out"
name=$(basename "$graph" .txt)
# Run-time fields of the report: 10 (read-in), 18-23 (search), 31-36 (walks).
mask='BEGIN{FS=OFS=","} /,$/ && NF>=24 {$10="T"; for(i=18;i<=23;i++)$i="T"; if(NF>=36) for(i=31;i<=36;i++)$i="T"} {print}'
for c in "${crits[@]}"; do
  if [ "$c" = linear ]; then sel=(--linear); else sel=(-a "$c"); fi
  for b in inf 100; do
    bopt=()
    [ "$b" = inf ] || bopt=(-b "$b")
    { "$bin" -e "$graph" -f "$sources" "${sel[@]}" "${bopt[@]}" --print 2>&1 && echo "exit 0" || echo "exit $?"; } | awk "$mask" > "$out/$name.$c.b$b.opt"
    [ "${NO_WALKS:-0}" = 1 ] && continue
    { "$bin" -e "$graph" -f "$walk_sources" "${sel[@]}" "${bopt[@]}" -p --print 2>&1 && echo "exit 0" || echo "exit $?"; } | awk "$mask" > "$out/$name.$c.b$b.walk"
    { "$bin" -e "$graph" -f "$walk_sources" "${sel[@]}" "${bopt[@]}" -p 2>&1 && echo "exit 0" || echo "exit $?"; } | awk "$mask" > "$out/$name.$c.b$b.cycles"
  done
done
