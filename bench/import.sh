#!/usr/bin/env bash
# The import benchmark: lindrak-import's rate on a large SNAP-form file
# (`u v t` lines under a `#` comment), side by side with `cat FILE > /dev/null`
# (`zcat` for a .gz file) in the same invocation, and its peak memory against
# the edges it holds.
#
#   bench/import.sh [SNAPFILE...]
#
# Without files it generates one from bench/gen_graph (1M vertices, 23M
# edges, about 450 MB; cached in bench/out), plus a time-shuffled copy (the
# sort path) and a gzip copy. Environment:
#   BUILD_DIR   build folder (default: build-bench in the repository)
#   RUNS        runs per row, the fastest kept (default: 3)
set -euo pipefail

. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
runs=${RUNS:-3}

build_release "time libarchive-dev" lindrak-import gen_graph
import=$build/lindrak-import

files=("$@")
if [ ${#files[@]} -eq 0 ]; then
  snap=$out/snap-23M.txt
  if [ ! -s "$snap" ]; then
    say "generating $snap"
    { echo "# Directed temporal network: FromNodeId ToNodeId Timestamp (bench/gen_graph -E 23000000)"
      "$build/bench/gen_graph" -E 23000000 | tail -n +2 | cut -d' ' -f1-3
    } >"$snap.tmp" && mv "$snap.tmp" "$snap"
  fi
  shuffled=$out/snap-23M-shuffled.txt
  if [ ! -s "$shuffled" ]; then
    say "shuffling it into $shuffled"
    { head -n 1 "$snap"; tail -n +2 "$snap" | shuf --random-source=<(yes); } >"$shuffled.tmp" &&
      mv "$shuffled.tmp" "$shuffled"
  fi
  gz=$out/snap-23M.txt.gz
  if [ ! -s "$gz" ]; then
    say "compressing it into $gz"
    gzip -1 -c "$snap" >"$gz.tmp" && mv "$gz.tmp" "$gz"
  fi
  files=("$snap" "$shuffled" "$gz")
fi

now() { date +%s.%N; }
# The fastest of $runs runs of "$@", in seconds.
fastest() {
  local best="" t0 t1 s
  for _ in $(seq "$runs"); do
    t0=$(now)
    "$@"
    t1=$(now)
    s=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }')
    best=$(awk -v a="$best" -v b="$s" 'BEGIN { print (a == "" || b < a) ? b : a }')
  done
  echo "$best"
}
rss_kb() { awk -F': ' '/Maximum resident set size/ {print $2}' "$1"; }
text_bytes() {
  case "$1" in
    *.gz) gzip -dc "$1" | wc -c ;;
    *) stat -c %s "$1" ;;
  esac
}
# The yardstick: cat, or zcat for a gzip file, as that rate includes the
# decompression too.
quiet_cat() {
  case "$1" in
    *.gz) zcat "$1" >/dev/null ;;
    *) cat "$1" >/dev/null ;;
  esac
}
to_file() { "$import" "$1" -o "$out/import.out"; }
to_null() { "$import" "$1" >/dev/null; }

printf '# lindrak-import benchmark, %s, %s, %s\n\n' "$(date -u +%Y-%m-%d)" "$(uname -m)" \
  "$(awk -F': ' '/model name/ {print $2; exit}' /proc/cpuinfo)"
echo "Rates are MB of (decompressed) text per second; fastest of $runs runs. Edges held: 16 bytes each."
echo
echo "| input | MB | edges | cat (zcat) s | MB/s | import s (to file) | MB/s | import s (to /dev/null) | MB/s | peak RSS MB | x edges held |"
echo "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
for f in "${files[@]}"; do
  bytes=$(text_bytes "$f")
  mb=$(awk -v b="$bytes" 'BEGIN { printf "%.1f", b / 1e6 }')
  cat_s=$(fastest quiet_cat "$f")
  file_s=$(fastest to_file "$f")
  null_s=$(fastest to_null "$f")
  log=$out/import.time
  /usr/bin/time -v "$import" "$f" -o "$out/import.out" 2>"$log"
  rss=$(rss_kb "$log")
  read -r _ E _ < <(head -n 1 "$out/import.out")
  rate() { awk -v m="$mb" -v s="$1" 'BEGIN { if (s + 0 > 0) printf "%.0f", m / s; else print "-" }'; }
  echo "| $(basename "$f") | $mb | $E | $cat_s | $(rate "$cat_s") | $file_s | $(rate "$file_s") | $null_s | $(rate "$null_s") | $(awk -v k="$rss" 'BEGIN { printf "%.0f", k / 1024 }') | $(awk -v k="$rss" -v e="$E" 'BEGIN { printf "%.2f", k * 1024 / (16 * e) }') |"
done
rm -f "$out/import.out" "$out/import.time"
