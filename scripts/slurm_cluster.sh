#!/usr/bin/env bash
# A Slurm cluster of one node on this machine (munged, slurmctld and slurmd
# from Debian's munge and slurm-wlm), for trying and testing job scripts on a
# real scheduler. Everything it makes lives in one folder: key, config, state,
# spool, logs and sockets; the daemons listen on ports of their own, so several
# clusters (and a site's Slurm) can run side by side.
#
#   scripts/slurm_cluster.sh start DIR   starts a cluster in DIR (made here;
#                                        it must not exist or be empty, and its
#                                        path is at most 60 bytes long) and
#                                        prints "export SLURM_CONF=DIR/slurm.conf"
#   scripts/slurm_cluster.sh stop DIR    cancels its jobs, stops the daemons
#                                        and removes DIR
#   scripts/slurm_cluster.sh run COMMAND...
#                                        starts one in a temporary folder, runs
#                                        COMMAND with SLURM_CONF set, stops it;
#                                        exits with COMMAND's status
#
# e.g. eval "$(scripts/slurm_cluster.sh start /tmp/slurm)"; sinfo; ...;
#      scripts/slurm_cluster.sh stop /tmp/slurm
#
# Needs root (the daemons run jobs as their users) and the packages
# (scripts/setup.sh slurm-wlm munge). Without them it exits with 77 and says
# why, so that a test can count as skipped; any other failure exits with 1
# and prints the daemons' logs.
set -euo pipefail

node=lindrak-node
skip=77

die() {
  echo "slurm_cluster.sh: $*" >&2
  exit 1
}

cannot_run_here() {
  echo "slurm_cluster.sh: cannot start Slurm here: $*" >&2
  exit "$skip"
}

check_prerequisites() {
  [ "$(id -u)" -eq 0 ] || cannot_run_here "not root (slurmd runs jobs as their users)"
  local p missing=()
  for p in munged mungekey slurmctld slurmd sbatch sinfo; do
    command -v "$p" >/dev/null 2>&1 || PATH=$PATH:/usr/sbin command -v "$p" >/dev/null 2>&1 ||
      missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] ||
    cannot_run_here "${missing[*]} not installed (scripts/setup.sh slurm-wlm munge, as root)"
}

port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# Two free ports above 20000, picked from the process id so that clusters
# started at the same time try different ones first.
free_ports() {
  local p=$((20000 + ($$ * 2) % 20000)) found=()
  while [ ${#found[@]} -lt 2 ]; do
    port_in_use "$p" || found+=("$p")
    p=$((p + 1))
    [ "$p" -lt 65000 ] || p=20000
  done
  echo "${found[@]}"
}

# Memory for jobs, in MB: half of what is available, so that slurmd never
# finds less than it was told.
real_memory() {
  awk '/^MemAvailable:/ { m = int($2 / 2048); print (m > 100 ? m : 100) }' /proc/meminfo
}

write_config() {
  local dir=$1 ctld_port=$2 slurmd_port=$3
  cat >"$dir/slurm.conf" <<EOF
# Written by scripts/slurm_cluster.sh: a one-node cluster in $dir.
ClusterName=lindrak
SlurmctldHost=localhost
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$dir/munge/socket
SlurmUser=root
SlurmdUser=root
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/slurmctld.log
SlurmdLogFile=$dir/slurmd.log
# No cgroups, no accounting: neither is there in a container.
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
ReturnToService=2
MailProg=/bin/true
MpiDefault=none
NodeName=$node NodeAddr=127.0.0.1 CPUs=$(nproc) RealMemory=$(real_memory) State=UNKNOWN
PartitionName=main Nodes=$node Default=YES MaxTime=INFINITE State=UP
EOF
}

start_munge() {
  local dir=$1
  mkdir -p "$dir/munge"
  # munged refuses a socket folder that others cannot enter.
  chmod 755 "$dir" "$dir/munge"
  mungekey -c -k "$dir/munge/key" >/dev/null
  setsid munged -F --key-file="$dir/munge/key" --socket="$dir/munge/socket" \
    --pid-file="$dir/munge/pid" --log-file="$dir/munge/log" --seed-file="$dir/munge/seed" \
    </dev/null >>"$dir/munge/log" 2>&1 &
  wait_for "munged" 10 test -S "$dir/munge/socket"
}

# wait_for WHAT SECONDS COMMAND...: until COMMAND succeeds, or fails the start.
wait_for() {
  local what=$1 seconds=$2
  shift 2
  local tries=$((seconds * 10))
  until "$@" >/dev/null 2>&1; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || start_failed "$what did not come up in $seconds s"
    sleep 0.1
  done
}

start_failed() {
  echo "slurm_cluster.sh: $*" >&2
  local log
  for log in "$dir/munge/log" "$dir/slurmctld.log" "$dir/slurmd.log"; do
    [ -s "$log" ] && { echo "--- $log" >&2; tail -n 20 "$log" >&2; }
  done
  stop "$dir" 2>/dev/null || true
  exit 1
}

node_idle() { [ "$(sinfo -h -n "$node" -o %t)" = idle ]; }

start() {
  dir=$1
  check_prerequisites
  export PATH=$PATH:/usr/sbin
  if [ -e "$dir" ] && [ -n "$(ls -A "$dir")" ]; then die "$dir exists and is not empty"; fi
  mkdir -p "$dir"
  dir=$(realpath "$dir")
  # The job steps' sockets are spool/<node>_<job>.<step> in DIR, and a Unix
  # socket's path holds at most 107 bytes.
  [ ${#dir} -le 60 ] || { rmdir "$dir" 2>/dev/null; die "$dir: too long a path for the daemons' sockets (at most 60 bytes; try one made by mktemp -d)"; }
  mkdir -p "$dir/state" "$dir/spool"
  read -r ctld_port slurmd_port < <(free_ports)
  write_config "$dir" "$ctld_port" "$slurmd_port"
  export SLURM_CONF=$dir/slurm.conf
  start_munge "$dir"
  # -i: a fresh state, whatever an earlier cluster in this folder left.
  slurmctld -i -f "$SLURM_CONF" || start_failed "slurmctld did not start"
  slurmd -f "$SLURM_CONF" -N "$node" || start_failed "slurmd did not start"
  wait_for "the node" 30 node_idle
  echo "export SLURM_CONF=$SLURM_CONF"
}

# Waits until no process runs whose pid is in FILE (or FILE is gone).
stop_daemon() {
  local pidfile=$1 pid tries=100
  [ -f "$pidfile" ] || return 0
  pid=$(cat "$pidfile")
  kill "$pid" 2>/dev/null || return 0
  while kill -0 "$pid" 2>/dev/null && [ "$tries" -gt 0 ]; do
    sleep 0.1
    tries=$((tries - 1))
  done
  kill -0 "$pid" 2>/dev/null && kill -9 "$pid" 2>/dev/null
  return 0
}

# The job steps of this cluster: slurmstepd processes whose configuration is
# this cluster's. They end by themselves a moment after their job.
cluster_steps() {
  local p
  for p in $(pgrep -x slurmstepd || true); do
    tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qx "SLURM_CONF=$SLURM_CONF" && echo "$p"
  done
  return 0
}

stop() {
  dir=$(realpath "$1")
  [ -f "$dir/slurm.conf" ] || die "$dir holds no cluster of this script"
  export PATH=$PATH:/usr/sbin SLURM_CONF=$dir/slurm.conf
  if [ -f "$dir/slurmctld.pid" ] && kill -0 "$(cat "$dir/slurmctld.pid")" 2>/dev/null; then
    local jobs
    jobs=$(squeue -h -o %i 2>/dev/null || true)
    # shellcheck disable=SC2086 # one word per job
    [ -z "$jobs" ] || scancel --quiet $jobs 2>/dev/null || true
    local tries=100
    while [ -n "$(squeue -h -o %i 2>/dev/null)" ] && [ "$tries" -gt 0 ]; do
      sleep 0.1
      tries=$((tries - 1))
    done
  fi
  local tries=100
  while [ -n "$(cluster_steps)" ] && [ "$tries" -gt 0 ]; do
    sleep 0.1
    tries=$((tries - 1))
  done
  stop_daemon "$dir/slurmd.pid"
  stop_daemon "$dir/slurmctld.pid"
  stop_daemon "$dir/munge/pid"
  rm -rf "$dir"
}

run() {
  [ $# -ge 1 ] || die "run needs a command"
  local cluster status=0
  check_prerequisites
  cluster=$(mktemp -d "${TMPDIR:-/tmp}/lindrak-slurm.XXXXXX")
  # A failed start removes the folder itself.
  start "$cluster" >/dev/null
  trap 'stop "$cluster"' EXIT
  "$@" || status=$?
  exit "$status"
}

case "${1:-}" in
  start) [ $# -eq 2 ] || die "usage: $0 start DIR"; start "$2" ;;
  stop) [ $# -eq 2 ] || die "usage: $0 stop DIR"; stop "$2" ;;
  run) shift; run "$@" ;;
  *) sed -n '8,20p' "$0" >&2; exit 2 ;;
esac
