#!/usr/bin/env bash
# The benchmark: lindrak's read-in, search time and memory for every
# criterion, side by side with two yardsticks run in the same invocation
# (`cat FILE > /dev/null` and the reference program limit.cc).
#
#   bench/run.sh [EDGEFILE...]
#
# Without files it generates the default synthetic graph (1M vertices, 20M
# edges, 50,000 steps) and converts the largest real network (copresence-SFHH
# with --symmetric), both cached in bench/out. Environment:
#   BUILD_DIR   build folder (default: build-bench in the repository)
#   SHARED_DIR  folder with bench/limit.cc and data/ (default: ../shared)
#   CRITERIA    criteria to run (default: "foremost fastest reverse hopcount
#               cheapest minwait linear"; "linear" is --linear)
#   BETAS       dwell bounds (default: "inf 100"; inf runs without -b)
#   TIMEOUT     seconds allowed per lindrak run (default: 3600)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build-bench}
shared=${SHARED_DIR:-$root/../shared}
[ -d "$shared" ] || shared=/work/shared
out=$root/bench/out
criteria=${CRITERIA:-foremost fastest reverse hopcount cheapest minwait linear}
betas=${BETAS:-inf 100}
timeout_s=${TIMEOUT:-3600}
mkdir -p "$out"

say() { echo "$@" >&2; }

# --- build what is needed --------------------------------------------------
say "building lindrak and gen_graph (Release) in $build"
"$root/scripts/setup.sh" time python3
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DLINDRAK_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target lindrak gen_graph >/dev/null
lindrak=$build/lindrak
limit=$build/limit
if [ ! -x "$limit" ] || [ "$shared/bench/limit.cc" -nt "$limit" ]; then
  say "building the yardstick $limit"
  g++ -O3 -std=c++17 -pthread -o "$limit" "$shared/bench/limit.cc"
fi

# --- the graphs ------------------------------------------------------------
graphs=("$@")
if [ ${#graphs[@]} -eq 0 ]; then
  synth=$out/synth-20M.txt
  if [ ! -s "$synth" ]; then
    say "generating $synth"
    "$build/bench/gen_graph" -o "$synth.tmp" && mv "$synth.tmp" "$synth"
  fi
  sfhh=$out/sfhh-sym.txt
  if [ ! -s "$sfhh" ]; then
    say "converting copresence-SFHH (--symmetric) to $sfhh"
    python3 "$shared/data/to_lindrak.py" "$shared/data/copresence-SFHH/tij_pres_SFHH.txt.zip" \
      --symmetric -o "$sfhh.tmp" 2>/dev/null && mv "$sfhh.tmp" "$sfhh"
  fi
  graphs=("$synth" "$sfhh")
fi

# --- helpers ---------------------------------------------------------------
now() { date +%s.%N; }
# Peak resident set size in kB from a /usr/bin/time -v log.
rss_kb() { awk -F': ' '/Maximum resident set size/ {print $2}' "$1"; }
# Value of key=value in limit's summary line.
limit_field() { tr ' ' '\n' <<<"$1" | awk -F= -v k="$2" '$1 == k {print $2}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "" || b == "" || b + 0 == 0) print "-"; else printf "%.2f", a / b }'; }
fmt() { awk -v a="$1" -v f="$2" 'BEGIN { if (a == "") print "-"; else printf f, a }'; }

date_run=$(date -u +%Y-%m-%d)
printf '# lindrak benchmark, %s, %s, %s\n' "$date_run" "$(uname -m)" \
  "$(awk -F': ' '/model name/ {print $2; exit}' /proc/cpuinfo)"

for graph in "${graphs[@]}"; do
  name=$(basename "$graph")
  read -r V E _ < <(head -c 200 "$graph" | tr -s ' \t\r\n' ' ' | awk '{print $1, $2, $3}')
  bytes=$(stat -c %s "$graph")
  mb=$(awk -v b="$bytes" 'BEGIN { printf "%.1f", b / 1e6 }')
  sources=$out/${name%.txt}.sources
  for i in 0 1 2 3 4 5 6 7 8 9; do echo $(((i * V / 10 + 7) % V)); done >"$sources"

  # Yardstick 1: the I/O floor.
  t0=$(now)
  cat "$graph" >/dev/null
  t1=$(now)
  cat_s=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }')

  echo
  echo "## $name: V=$V E=$E, $mb MB; cat: ${cat_s} s ($(awk -v m="$mb" -v s="$cat_s" 'BEGIN { printf "%.0f", (s > 0 ? m / s : 0) }') MB/s)"
  echo
  echo "| dwell | criterion | search s/source | x ref | read-in s | MB/s | x ref | peak RSS MB | bytes/edge | x ref |"
  echo "|---|---|---:|---:|---:|---:|---:|---:|---:|---:|"
  for beta in $betas; do
    bopt=()
    [ "$beta" = inf ] || bopt=(-b "$beta")
    # Yardstick 2: the reference program, one thread, the same sources.
    log=$out/limit.time
    line=$(/usr/bin/time -v "$limit" "$graph" -f "$sources" -j 1 "${bopt[@]}" 2>"$log" | grep '^limit ' || true)
    ref_read=$(awk -v a="$(limit_field "$line" map_s)" -v b="$(limit_field "$line" parse_s)" \
      -v c="$(limit_field "$line" build_s)" 'BEGIN { if (b == "") print ""; else printf "%.3f", a + b + c }')
    ref_search=$(limit_field "$line" search_s_per_src)
    ref_rss=$(rss_kb "$log")
    ref_rss_mb=$(awk -v k="$ref_rss" 'BEGIN { if (k == "") print ""; else printf "%.0f", k / 1024 }')
    echo "| $beta | **limit** (reference) | $(fmt "$ref_search" %.4f) | 1 | $(fmt "$ref_read" %.3f) | $(awk -v m="$mb" -v s="$ref_read" 'BEGIN { if (s + 0 > 0) printf "%.0f", m / s; else print "-" }') | 1 | $(fmt "$ref_rss_mb" %s) | $(awk -v k="$ref_rss" -v e="$E" 'BEGIN { if (k == "") print "-"; else printf "%.1f", k * 1024 / e }') | 1 |"

    for crit in $criteria; do
      if [ "$crit" = linear ]; then sel=(--linear); else sel=(-a "$crit"); fi
      log=$out/lindrak.time
      set +e
      report=$(timeout "$timeout_s" /usr/bin/time -v "$lindrak" -e "$graph" -f "$sources" "${sel[@]}" "${bopt[@]}" 2>"$log" | tail -n 1)
      status=$?
      set -e
      # Field 1 is the file name, which may hold commas: count from the end.
      # The line ends with ",,"; fields 10 and 23 are then NF-16 and NF-3.
      read_s=$(awk -F, 'NF >= 25 { print $(NF-16) }' <<<"$report")
      search=$(awk -F, 'NF >= 25 { print $(NF-3) }' <<<"$report")
      if [ $status -ne 0 ] || [ -z "$search" ]; then
        why=$(grep -m1 'lindrak: error' "$log" || true)
        [ $status -eq 124 ] && why="timed out after $timeout_s s"
        echo "| $beta | $crit | n/a | | | | | | | | ${why:-exit $status}"
        continue
      fi
      rss=$(rss_kb "$log")
      echo "| $beta | $crit | $(fmt "$search" %.4f) | $(ratio "$search" "$ref_search") | $(fmt "$read_s" %.3f) | $(awk -v m="$mb" -v s="$read_s" 'BEGIN { if (s + 0 > 0) printf "%.0f", m / s; else print "-" }') | $(ratio "$read_s" "$ref_read") | $(awk -v k="$rss" 'BEGIN { printf "%.0f", k / 1024 }') | $(awk -v k="$rss" -v e="$E" 'BEGIN { printf "%.1f", k * 1024 / e }') | $(ratio "$rss" "$ref_rss") |"
    done
  done
done
