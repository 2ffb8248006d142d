#!/usr/bin/env bash
# One shard of a lindrak run per Slurm array task; lindrak-merge joins them in
# a job that starts once every task has succeeded.
#
#   tasks=$(( ($(wc -l < sources.txt) + 24) / 25 ))    # 25 sources per task
#   array=$(SOURCES=sources.txt SHARD_SIZE=25 sbatch --parsable --array=0-$((tasks - 1)) \
#       examples/slurm_shards.sh -e graph.txt -a fastest -b 3600)
#   sbatch --dependency=afterok:${array%%;*} --kill-on-invalid-dep=yes -o shards/merge.log \
#       --wrap 'build/lindrak-merge shards/shard.*.csv > shards/merged.txt'
#
# Task i runs the lines i*SHARD_SIZE+1 .. (i+1)*SHARD_SIZE of SOURCES (one
# source per line, as --createList writes them), cut with sed, and writes into
# OUTDIR shard.NNNN (those sources), shard.NNNN.csv (its per-source file),
# shard.NNNN.out (its report line) and slurm-JOB_NNNN.log (what it printed on
# standard error). A task past the end of SOURCES runs no source, which the
# merge accepts. If a task fails, --kill-on-invalid-dep=yes cancels the merge
# job instead of leaving it pending for ever.
#
# Environment: SOURCES, SHARD_SIZE (required), OUTDIR (default: shards),
# LINDRAK (default: build/lindrak below the folder sbatch was run in), VALUES
# (set to 1: each task also writes shard.NNNN.values, which the merge joins
# with --values shards/values.csv shards/shard.*.values).
#
# The resources of one task, which sites ask for (override any of them on
# sbatch's command line):
#   --time           wall-clock limit (HH:MM:SS); a task that passes it is
#                    killed, and lindrak-merge refuses its incomplete shard
#   --mem            memory: the peak of one lindrak run over the graph with
#                    the task's -j (measure it with /usr/bin/time -v on a few
#                    sources: "Maximum resident set size"), plus a margin
#   --cpus-per-task  cores: lindrak runs as many sources at once (-j is set
#                    from SLURM_CPUS_PER_TASK; a -j among the options wins)
#SBATCH --time=01:00:00
#SBATCH --mem=4G
#SBATCH --cpus-per-task=1
#SBATCH --ntasks=1
#SBATCH --job-name=lindrak-shard
# The log goes into OUTDIR (below); Slurm's own file is needed only when the
# script cannot open that one.
#SBATCH --output=/dev/null
set -euo pipefail
outdir=${OUTDIR:-shards}
job=${SLURM_ARRAY_JOB_ID:-${SLURM_JOB_ID:-local}}
# Four digits, so that the shell lists the files in task order.
task=$(printf '%04d' "${SLURM_ARRAY_TASK_ID:-0}")
if ! { mkdir -p "$outdir" && exec 2>"$outdir/slurm-${job}_$task.log"; }; then
  exec 2>"${SLURM_SUBMIT_DIR:-.}/slurm-${job}_$task.log"
  echo "slurm_shards.sh: cannot write into $outdir" >&2
  exit 1
fi
: "${SLURM_ARRAY_TASK_ID:?run as a Slurm array job (sbatch --array=0-N)}"
: "${SOURCES:?set SOURCES to the source file}"
: "${SHARD_SIZE:?set SHARD_SIZE to the sources per task}"

first=$((SLURM_ARRAY_TASK_ID * SHARD_SIZE + 1))
last=$((first + SHARD_SIZE - 1))
shard=$outdir/shard.$task
sed -n "${first},${last}p" "$SOURCES" >"$shard"
values=()
[ "${VALUES:-}" = 1 ] && values=(--values "$shard.values")
"${LINDRAK:-build/lindrak}" -j "${SLURM_CPUS_PER_TASK:-1}" "$@" \
  -f "$shard" --per-source "$shard.csv" "${values[@]}" --quiet >"$shard.out"
