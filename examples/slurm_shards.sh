#!/usr/bin/env bash
# One shard of a lindrak run per Slurm array task; lindrak-merge joins them.
#
#   mkdir -p shards
#   SOURCES=sources.txt SHARD_SIZE=25 sbatch --array=0-3 examples/slurm_shards.sh \
#       -e graph.txt -a fastest -b 3600
#   # when the array is done:
#   build/lindrak-merge shards/shard.*.csv
#
# Task i runs the lines i*SHARD_SIZE+1 .. (i+1)*SHARD_SIZE of SOURCES, cut with
# sed, and writes shards/shard.NNNN (those sources), shard.NNNN.csv (its
# per-source file) and shard.NNNN.out (its report line). Give the array as
# many tasks as SOURCES has lines divided by SHARD_SIZE, rounded up.
#
# Environment: SOURCES, SHARD_SIZE (required), OUTDIR (default: shards),
# LINDRAK (default: build/lindrak below the submit directory).
#SBATCH --job-name=lindrak-shard
#SBATCH --ntasks=1
#SBATCH --cpus-per-task=1
#SBATCH --output=shards/slurm-%A_%a.log
set -euo pipefail
: "${SLURM_ARRAY_TASK_ID:?run as a Slurm array job (sbatch --array=0-N)}"
: "${SOURCES:?set SOURCES to the source file}"
: "${SHARD_SIZE:?set SHARD_SIZE to the sources per task}"
outdir=${OUTDIR:-shards}
mkdir -p "$outdir"

first=$((SLURM_ARRAY_TASK_ID * SHARD_SIZE + 1))
last=$((first + SHARD_SIZE - 1))
# Four digits, so that the shell lists the files in task order.
shard=$(printf '%s/shard.%04d' "$outdir" "$SLURM_ARRAY_TASK_ID")
sed -n "${first},${last}p" "$SOURCES" > "$shard"
"${LINDRAK:-build/lindrak}" "$@" -f "$shard" --per-source "$shard.csv" --quiet > "$shard.out"
