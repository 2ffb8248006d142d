#!/usr/bin/env bash
# The dwell-bound sweep: every criterion (and --linear) at every bound, side
# by side with the yardstick in one run.
#
#   bench/sweep.sh LIMIT LINDRAK [GRAPH...]
#
# Without graphs it makes two with hubs (gen_graph's Zipf-like law, cached in
# bench/out): hubs-20M (1M vertices, 20M edges, 50,000 steps) and hubs-5M
# (250,000 vertices, 5M edges, 20,000 steps).
# LIMIT is a built reference program (run as `LIMIT GRAPH -f SOURCES -j 1
# [-b N]`, printing "search_s_per_src=.. avg_reached=.."), LINDRAK the binary
# measured. Each graph GRAPH.txt uses the sources GRAPH.src5 (SOURCES=src1:
# GRAPH.src1 and so on) beside it, or,
# when there is none, vertex (i*7919+13) mod V for i = 0..4, written to
# bench/out. For every bound, round after round, the yardstick runs and then
# each criterion in turn; the least search seconds per source of the rounds
# (lindrak's report field 23) are compared. Printed: one table row per graph
# and bound with the mean vertices reached (foremost's field 17 and the
# yardstick's, which leaves out the source) and each criterion's ratio to the
# yardstick's foremost search.
#
# Environment:
#   ROUNDS    rounds (default 3)
#   BOUNDS    dwell bounds (default "1 10 100 1000 10000 inf"; inf: no -b)
#   CRITERIA  (default "foremost fastest reverse hopcount cheapest minwait
#             linear"; linear is --linear)
#   SOURCES   the suffix of the source files (default src5)
#   RECORDS=1 also whole runs of RECORD_CRITERIA (default "foremost fastest";
#             wall seconds, standard output to /dev/null) with -p and with
#             -p --print, as ratios to the same run without -p
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: bench/sweep.sh LIMIT LINDRAK [GRAPH...]" >&2; exit 2; }
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
limit=$1 lindrak=$2
shift 2
rounds=${ROUNDS:-3}
bounds=${BOUNDS:-1 10 100 1000 10000 inf}
criteria=${CRITERIA:-foremost fastest reverse hopcount cheapest minwait linear}
records=${RECORDS:-0}
record_criteria=${RECORD_CRITERIA:-foremost fastest}
suffix=${SOURCES:-src5}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

least() { sort -g | head -1; }
field() { tail -1 "$1" | awk -F, -v f="$2" '{print $f}'; }
limit_value() { tr ' ' '\n' < "$1" | awk -F= -v k="$2" '$1==k{print $2}'; }
now() { date +%s.%N; }
algo_options() {
  if [ "$1" = linear ]; then echo --linear; else echo "-a $1"; fi
}

# sources_for GRAPH: its source file, or five made as above.
sources_for() {
  local graph=$1 file=${1%.txt}.$suffix
  if [ ! -s "$file" ]; then
    file=$out/$(basename "${graph%.txt}").$suffix
    if [ ! -s "$file" ]; then
      local V
      V=$(head -1 "$graph" | awk '{print $3}')
      for i in 0 1 2 3 4; do echo $(((i * 7919 + 13) % V)); done > "$file"
    fi
  fi
  echo "$file"
}

graphs=("$@")
if [ ${#graphs[@]} -eq 0 ]; then
  build_release "" gen_graph
  for spec in "hubs-20M -V 1000000 -E 20000000 -T 50000 -s 2" "hubs-5M -V 250000 -E 5000000 -T 20000 -s 3"; do
    read -r gname gopts <<< "$spec"
    file=$out/$gname.txt
    if [ ! -s "$file" ]; then
      say "generating $file"
      # shellcheck disable=SC2086
      "$build/bench/gen_graph" -z 0.8 $gopts -o "$file.tmp" && mv "$file.tmp" "$file"
    fi
    graphs+=("$file")
  done
fi

header="| graph | bound | reached (limit) | limit s/source |"
rule="|---|---|---:|---:|"
for c in $criteria; do header+=" $c |"; rule+="---:|"; done
if [ "$records" = 1 ]; then
  for c in $record_criteria; do header+=" $c -p / without | $c -p --print / without |"; rule+="---:|---:|"; done
fi
echo "$header"
echo "$rule"

for graph in "${graphs[@]}"; do
  sources=$(sources_for "$graph")
  name=$(basename "$graph" .txt)
  for b in $bounds; do
    bopt=()
    [ "$b" = inf ] || bopt=(-b "$b")
    rm -f "$tmp"/*.s "$tmp"/*.w
    for ((k = 0; k < rounds; k++)); do
      "$limit" "$graph" -f "$sources" -j 1 "${bopt[@]}" > "$tmp/limit.out" 2> /dev/null
      limit_value "$tmp/limit.out" search_s_per_src >> "$tmp/limit.s"
      limit_value "$tmp/limit.out" avg_reached > "$tmp/limit.reached"
      for c in $criteria; do
        # shellcheck disable=SC2046
        "$lindrak" -e "$graph" -f "$sources" $(algo_options "$c") "${bopt[@]}" > "$tmp/run.out"
        field "$tmp/run.out" 23 >> "$tmp/$c.s"
        [ "$c" = foremost ] && field "$tmp/run.out" 17 > "$tmp/reached"
      done
      if [ "$records" = 1 ]; then
        for c in $record_criteria; do
          for mode in plain p print; do
            opts=()
            [ "$mode" = p ] && opts=(-p)
            [ "$mode" = print ] && opts=(-p --print)
            start=$(now)
            "$lindrak" -e "$graph" -f "$sources" -a "$c" "${bopt[@]}" "${opts[@]}" > /dev/null
            end=$(now)
            awk -v a="$start" -v b="$end" 'BEGIN{print b - a}' >> "$tmp/$c.$mode.w"
          done
        done
      fi
    done
    ls=$(least < "$tmp/limit.s")
    row="| $name | $b | $(cat "$tmp/reached" 2>/dev/null || echo -) ($(cat "$tmp/limit.reached")) | $ls |"
    for c in $criteria; do
      row+=$(awk -v s="$(least < "$tmp/$c.s")" -v l="$ls" 'BEGIN{printf " %.2f |", s / l}')
    done
    if [ "$records" = 1 ]; then
      for c in $record_criteria; do
        plain=$(least < "$tmp/$c.plain.w")
        for mode in p print; do
          row+=$(awk -v s="$(least < "$tmp/$c.$mode.w")" -v l="$plain" 'BEGIN{printf " %.2f |", s / l}')
        done
      done
    fi
    echo "$row"
  done
done
