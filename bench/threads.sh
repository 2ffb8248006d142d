#!/usr/bin/env bash
# Speed-up of -j/--threads: the whole run (wall time) of 64 sources with 1, 2,
# 4, 8 and all threads, with the peak memory, side by side in one invocation.
# The first thread count is the baseline of the speed-ups. The load average
# before each run is printed with it: on a shared machine, a run whose CPU %
# stays far below N * 100 did not get N cores. "runs" is the wall time
# without the read-in, which is serial: its speed-up is the threads' own.
#
#   bench/threads.sh [EDGEFILE...]
#
# The sources of EDGEFILE X.txt are X.src64 when that file exists, otherwise
# 64 vertices spread over the graph (written to bench/out). Foremost runs 64
# sources as one batch that streams the edges once, one thread's work: it
# gets FOREMOST_SOURCES vertices spread over the graph instead, enough
# batches for every thread. Without files it uses the default synthetic
# graph of bench/run.sh (1M vertices, 20M edges), generated and cached in
# bench/out. Environment:
#   BUILD_DIR  build folder (default: build-bench in the repository)
#   THREADS    thread counts (default: "1 2 4 8 all"; all is -j 0, one per core)
#   CRITERIA   criteria (default: "foremost fastest"; "linear" is --linear)
#   SOURCES    number of sources for every criterion, instead of the
#              above (default: X.src64, or 64)
#   FOREMOST_SOURCES  sources of foremost (default: 4096; 0 for those of
#              the other criteria)
#   BETA       a dwell bound for -b (default: none, unbounded)
set -euo pipefail

. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
threads_list=${THREADS:-1 2 4 8 all}
criteria=${CRITERIA:-foremost fastest}
nsources=${SOURCES:-64}
foremost_sources=${FOREMOST_SOURCES:-4096}

build_release time lindrak gen_graph
lindrak=$build/lindrak

graphs=("$@")
if [ ${#graphs[@]} -eq 0 ]; then
  synth=$out/synth-20M.txt
  if [ ! -s "$synth" ]; then
    say "generating $synth"
    "$build/bench/gen_graph" -o "$synth.tmp" && mv "$synth.tmp" "$synth"
  fi
  graphs=("$synth")
fi

cores=$(nproc)
rss_kb() { awk -F': ' '/Maximum resident set size/ {print $2}' "$1"; }
# CPU time over wall time in per cent, from the same log: N threads that
# always had a core give about N * 100 minus the serial read-in.
cpu_pct() { awk -F': ' '/Percent of CPU this job got/ {sub("%", "", $2); print $2}' "$1"; }
load1() { awk '{print $1}' /proc/loadavg; }
# Report fields counted from the end (the file name may hold commas); the
# line without -p ends with ",,": read-in time is NF-16, mean search NF-3.
field_from_end() { awk -F, -v k="$2" 'NF >= 25 { print $(NF-k) }' <<<"$1"; }
# The report without its time fields (10 and 18-23), to check that every
# thread count reports the same values.
untimed() { awk -F, 'NF >= 25 { $(NF-16) = "T"; for (i = NF-8; i <= NF-3; ++i) $i = "T"; print }' OFS=, <<<"$1"; }
calc() { awk "BEGIN { printf \"$1\", $2 }"; }

printf '# lindrak --threads, %s, %s, %s cores (%s), load at start: %s\n' "$(date -u '+%Y-%m-%d %H:%M')" \
  "$(uname -m)" "$cores" "$(awk -F': ' '/model name/ {print $2; exit}' /proc/cpuinfo)" \
  "$(cut -d' ' -f1-3 /proc/loadavg)"

for graph in "${graphs[@]}"; do
  name=$(basename "$graph")
  read -r V E _ < <(head -c 200 "$graph" | tr -s ' \t\r\n' ' ' | awk '{print $1, $2, $3}')
  # spread_sources COUNT: COUNT vertices spread over the graph, in a file.
  spread_sources() {
    local file=$out/${name%.txt}.threads.$1.sources
    for ((i = 0; i < $1; ++i)); do echo $(((i * V / $1 + 7) % V)); done >"$file"
    echo "$file"
  }
  sources=${graph%.txt}.src64
  if [ ! -s "$sources" ] || [ -n "${SOURCES:-}" ]; then sources=$(spread_sources "$nsources"); fi
  count=$(wc -w <"$sources")
  bopt=()
  [ -z "${BETA:-}" ] || bopt=(-b "$BETA")

  echo
  echo "## $name: V=$V E=$E${BETA:+, -b $BETA}"
  echo
  echo "| criterion | sources | -j | wall s | speed-up | / N | runs s | runs speed-up | runs / N | search s/source | CPU % | peak RSS MB | MB per added thread | load | same report |"
  echo "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|"
  for crit in $criteria; do
    if [ "$crit" = linear ]; then sel=(--linear); else sel=(-a "$crit"); fi
    crit_sources=$sources crit_count=$count
    if [ "$crit" = foremost ] && [ -z "${SOURCES:-}" ] && [ "$foremost_sources" -gt 0 ]; then
      crit_sources=$(spread_sources "$foremost_sources") crit_count=$foremost_sources
    fi
    wall1="" runs1="" rss1="" report1=""
    for t in $threads_list; do
      j=$t n=$t
      if [ "$t" = all ]; then j=0 n=$cores; fi
      log=$out/threads.time
      load=$(load1)
      start=$(date +%s.%N)
      report=$(/usr/bin/time -v "$lindrak" -e "$graph" -f "$crit_sources" "${sel[@]}" "${bopt[@]}" -j "$j" 2>"$log" | tail -n 1)
      end=$(date +%s.%N)
      wall=$(calc %.2f "$end - $start")
      read_s=$(field_from_end "$report" 16)
      search=$(field_from_end "$report" 3)
      if [ -z "$search" ]; then
        echo "| $crit | $crit_count | $t | failed: $(grep -m1 'lindrak: error' "$log" || echo "no report") |"
        continue
      fi
      runs=$(calc %.2f "$wall - $read_s")
      rss=$(rss_kb "$log")
      if [ -z "$wall1" ]; then wall1=$wall runs1=$runs rss1=$rss report1=$(untimed "$report"); fi
      same=yes
      [ "$(untimed "$report")" = "$report1" ] || same=NO
      speed=$(calc %.2f "$wall1 / $wall")
      per_added="-"
      [ "$n" -le 1 ] || per_added=$(calc %.0f "($rss - $rss1) / 1024 / ($n - 1)")
      [ "$per_added" != "-0" ] || per_added=0
      runs_speed=$(calc %.2f "$runs1 / $runs")
      echo "| $crit | $crit_count | $t | $wall | $speed | $(calc %.2f "$speed / $n") | $runs | $runs_speed | $(calc %.2f "$runs_speed / $n") | $(calc %.4f "$search") | $(cpu_pct "$log") | $(calc %.0f "$rss / 1024") | $per_added | $load | $same |"
    done
  done
done
