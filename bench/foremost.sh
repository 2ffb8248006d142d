#!/usr/bin/env bash
# The foremost search side by side with the yardstick, in one run:
#   bench/foremost.sh LIMIT NEW [BEFORE] -- GRAPH...
# LIMIT is a built reference program (as for bench/run.sh's LIMIT_BIN), NEW and BEFORE
# two lindrak binaries. Every graph GRAPH.txt needs a source file GRAPH.src5
# beside it (GRAPH.txt with .txt replaced). For each graph and dwell setting
# (unbounded and -b 100) it runs the three programs ROUNDS times (default 3),
# interleaved, and prints the median search seconds per source, read-in
# seconds and peak memory, with the ratios to the yardstick. With RECORDS=1
# the lindrak runs also keep the walk records (-p, without --print).
set -euo pipefail
limit=$1 new=$2
shift 2
before=""
if [ "${1:-}" != "--" ]; then before=$1; shift; fi
[ "${1:-}" = "--" ] && shift
rounds=${ROUNDS:-3}
p=()
[ "${RECORDS:-0}" = 1 ] && p=(-p)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

median() { sort -g | awk '{a[NR]=$1} END{print (NR%2)? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
peak() { awk -F: '/Maximum resident/{gsub(/ /,"",$2); print $2/1024}' "$1"; }

printf '| graph | dwell | program | search s/source | x limit | read-in s | x limit | peak MB | bytes/edge |\n'
printf '|---|---|---|---:|---:|---:|---:|---:|---:|\n'
for graph in "$@"; do
  sources=${graph%.txt}.src5
  name=$(basename "$graph" .txt)
  edges=$(head -1 "$graph" | awk '{print $2}')
  for b in inf 100; do
    bopt=()
    [ "$b" = inf ] || bopt=(-b "$b")
    : > "$tmp/limit.s"; : > "$tmp/limit.r"; : > "$tmp/limit.m"
    for prog in new before; do : > "$tmp/$prog.s"; : > "$tmp/$prog.r"; : > "$tmp/$prog.m"; done
    for ((k = 0; k < rounds; k++)); do
      /usr/bin/time -v "$limit" "$graph" -f "$sources" -j 1 "${bopt[@]}" > "$tmp/out" 2> "$tmp/time"
      tr ' ' '\n' < "$tmp/out" | awk -F= '$1=="search_s_per_src"{print $2}' >> "$tmp/limit.s"
      tr ' ' '\n' < "$tmp/out" | awk -F= '$1=="map_s"||$1=="parse_s"||$1=="build_s"{s+=$2} END{print s}' >> "$tmp/limit.r"
      peak "$tmp/time" >> "$tmp/limit.m"
      for prog in new before; do
        bin=$new
        [ "$prog" = before ] && bin=$before
        [ -n "$bin" ] || continue
        /usr/bin/time -v "$bin" -e "$graph" -f "$sources" -a foremost "${bopt[@]}" "${p[@]}" > "$tmp/out" 2> "$tmp/time"
        tail -1 "$tmp/out" | awk -F, '{print $23}' >> "$tmp/$prog.s"
        tail -1 "$tmp/out" | awk -F, '{print $10}' >> "$tmp/$prog.r"
        peak "$tmp/time" >> "$tmp/$prog.m"
      done
    done
    ls=$(median < "$tmp/limit.s"); lr=$(median < "$tmp/limit.r"); lm=$(median < "$tmp/limit.m")
    row() {
      local label=$1 s=$2 r=$3 m=$4
      awk -v g="$name" -v b="$b" -v l="$label" -v s="$s" -v r="$r" -v m="$m" -v ls="$ls" -v lr="$lr" -v e="$edges" \
        'BEGIN{printf "| %s | %s | %s | %.4f | %.2f | %.3f | %.2f | %.0f | %.1f |\n", g, b, l, s, s/ls, r, r/lr, m, m*1048576/e}'
    }
    row limit "$ls" "$lr" "$lm"
    for prog in new before; do
      [ -s "$tmp/$prog.s" ] || continue
      row "$prog" "$(median < "$tmp/$prog.s")" "$(median < "$tmp/$prog.r")" "$(median < "$tmp/$prog.m")"
    done
  done
done
