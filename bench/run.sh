#!/usr/bin/env bash
# The benchmark: lindrak's read-in, search time and memory for every
# criterion, beside `cat FILE > /dev/null` and, when one is named, a
# reference program run in the same invocation.
#
#   bench/run.sh [EDGEFILE...]
#
# Without files it generates the default synthetic graph (1M vertices, 20M
# edges, 50,000 steps), cached in bench/out, and adds SFHH_GRAPH when given.
# It needs nothing outside the repository. Environment:
#   BUILD_DIR   build folder (default: build-bench in the repository)
#   LIMIT_SRC   source of a reference program (one C++ file) to build and run
#               beside lindrak; LIMIT_BIN names an already built one instead.
#               It is run as `LIMIT GRAPH -f SOURCES -j 1 [-b N]` and prints a
#               line "limit ... map_s=.. parse_s=.. build_s=.. search_s_per_src=..".
#               Without either, the reference columns show "-".
#   SFHH_GRAPH  an edge list of a real network (e.g. copresence-SFHH in this
#               format) to run after the synthetic graph when no files are given
#   CRITERIA    criteria to run (default: "foremost fastest reverse hopcount
#               cheapest minwait linear"; "linear" is --linear)
#   BETAS       dwell bounds (default: "inf 100"; inf runs without -b)
#   TIMEOUT     seconds allowed per lindrak run (default: 3600)
set -euo pipefail

. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
criteria=${CRITERIA:-foremost fastest reverse hopcount cheapest minwait linear}
betas=${BETAS:-inf 100}
timeout_s=${TIMEOUT:-3600}

# --- build what is needed --------------------------------------------------
build_release time lindrak gen_graph
lindrak=$build/lindrak
limit=${LIMIT_BIN:-}
if [ -z "$limit" ] && [ -n "${LIMIT_SRC:-}" ]; then
  limit=$build/limit
  if [ ! -x "$limit" ] || [ "$LIMIT_SRC" -nt "$limit" ]; then
    say "building the reference program $limit from $LIMIT_SRC"
    g++ -O3 -std=c++17 -pthread -o "$limit" "$LIMIT_SRC"
  fi
fi
[ -n "$limit" ] || say "no reference program (LIMIT_SRC or LIMIT_BIN): its columns show -"

# --- the graphs ------------------------------------------------------------
graphs=("$@")
if [ ${#graphs[@]} -eq 0 ]; then
  synth=$out/synth-20M.txt
  if [ ! -s "$synth" ]; then
    say "generating $synth"
    "$build/bench/gen_graph" -o "$synth.tmp" && mv "$synth.tmp" "$synth"
  fi
  graphs=("$synth")
  if [ -n "${SFHH_GRAPH:-}" ]; then
    graphs+=("$SFHH_GRAPH")
  else
    say "no SFHH_GRAPH: the synthetic graph only"
  fi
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
    line=""
    ref_rss=""
    if [ -n "$limit" ]; then
      line=$(/usr/bin/time -v "$limit" "$graph" -f "$sources" -j 1 "${bopt[@]}" 2>"$log" | grep '^limit ' || true)
      ref_rss=$(rss_kb "$log")
    fi
    ref_read=$(awk -v a="$(limit_field "$line" map_s)" -v b="$(limit_field "$line" parse_s)" \
      -v c="$(limit_field "$line" build_s)" 'BEGIN { if (b == "") print ""; else printf "%.3f", a + b + c }')
    ref_search=$(limit_field "$line" search_s_per_src)
    ref_rss_mb=$(awk -v k="$ref_rss" 'BEGIN { if (k == "") print ""; else printf "%.0f", k / 1024 }')
    [ -z "$limit" ] || echo "| $beta | **limit** (reference) | $(fmt "$ref_search" %.4f) | 1 | $(fmt "$ref_read" %.3f) | $(awk -v m="$mb" -v s="$ref_read" 'BEGIN { if (s + 0 > 0) printf "%.0f", m / s; else print "-" }') | 1 | $(fmt "$ref_rss_mb" %s) | $(awk -v k="$ref_rss" -v e="$E" 'BEGIN { if (k == "") print "-"; else printf "%.1f", k * 1024 / e }') | 1 |"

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
