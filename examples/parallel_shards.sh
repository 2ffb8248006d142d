#!/usr/bin/env bash
# Runs lindrak over a source list cut into shards, the shards side by side
# with GNU parallel, and prints the report line of one run over the whole
# list (lindrak-merge).
#
# Usage: examples/parallel_shards.sh SHARDS SOURCEFILE OUTDIR LINDRAK-OPTION...
#   e.g. examples/parallel_shards.sh 4 sources.txt shards -e graph.txt -a fastest -b 3600
# OUTDIR receives shard.NN (the sources of shard NN), shard.NN.csv (its
# per-source file) and shard.NN.out (its report line).
#
# Environment:
#   LINDRAK, LINDRAK_MERGE  the programs (default: lindrak and lindrak-merge in build/ of
#                           this repository)
#   JOBS                    shards at a time per machine (default: one per core)
#   SSHLOGIN                run on other machines too, as parallel --sshlogin takes it
#                           (e.g. "8/node1,8/node2,:"); the machines must see OUTDIR,
#                           the graph and the programs under the same paths
#   VALUES                  set to 1: each shard also writes shard.NN.values (--values),
#                           joined into OUTDIR/values.csv as one run would have written it
set -euo pipefail
[ $# -ge 4 ] || { sed -n '6,9p' "$0" >&2; exit 2; }
shards=$1 sources=$2 outdir=$3
shift 3
build=$(dirname "$0")/../build
lindrak=$(realpath "${LINDRAK:-$build/lindrak}")
merge=$(realpath "${LINDRAK_MERGE:-$build/lindrak-merge}")

mkdir -p "$outdir"
rm -f "$outdir"/shard.*
# Contiguous parts with whole lines; -d -a 2 numbers them 00, 01, ...
split -n "l/$shards" -d -a 2 "$sources" "$outdir/shard."
parts=$(find "$outdir" -name 'shard.[0-9][0-9]' | sort)
[ -n "$parts" ] || { echo "parallel_shards.sh: $sources holds no sources" >&2; exit 1; }

remote=()
[ -n "${SSHLOGIN:-}" ] && remote=(--sshlogin "$SSHLOGIN" --workdir "$PWD")
# --halt now,fail=1: one failed shard stops the others, and the merge.
values=()
[ "${VALUES:-}" = 1 ] && values=(--values {}.values)
parallel --will-cite --halt now,fail=1 -j "${JOBS:-100%}" "${remote[@]}" \
  "$lindrak" "$@" -f {} --per-source {}.csv "${values[@]}" --quiet '>' {}.out ::: $parts

csvs=() joined=()
for p in $parts; do csvs+=("$p.csv"); done
if [ "${VALUES:-}" = 1 ]; then
  joined=(--values "$outdir/values.csv")
  for p in $parts; do joined+=("$p.values"); done
fi
"$merge" "${csvs[@]}" "${joined[@]}"
