#!/bin/bash
# Runs zorvandi-bench once on every node of its allocation, each node to
# itself, and writes each node's result into one shared folder. Submit it with
# zorvandi-fleet-submit, which also submits the summary job that prints the
# fleet report once this job has ended:
#
#   zorvandi-fleet-submit -N 16 -p compute /shared/zorvandi/2026-12-13
#
# or alone, for the results without the report:
#
#   sbatch -N 16 -p compute zorvandi-fleet.sbatch /shared/zorvandi/2026-12-13
#
# The folder must be one that every node sees (a shared file system). Each
# node writes its result with zorvandi-bench --save-to into a file of its own,
# <host>[.<node>].<job id>.<start>.<pid>.<random>.json, first under a hidden
# temporary name in the same folder, flushed to the disk and then renamed, so
# a reader never sees half a file; a node whose run failed leaves
# <node>.<job id>.err instead.
#
# Settings, from the environment of the submitting shell (sbatch passes it on):
#   ZORVANDI_FLEET_SECONDS   seconds per run (default 60)
#   ZORVANDI_FLEET_RUNS      runs per node; the score is their median (default 3)
#   ZORVANDI_FLEET_PER_CORE  1: one thread on each CPU in turn (--per-core),
#                            to find a slow core; else all CPUs at once
#   ZORVANDI_BENCH           the program (default: zorvandi-bench on the PATH)
#
# Why not a job array: each task of an array is a job of its own that the
# scheduler places on whichever node is free, so some nodes run the benchmark
# twice, others never, and two tasks may share a node. One job over N nodes
# with one task per node runs exactly once on each node of the allocation.
#
#SBATCH --job-name=zorvandi-fleet
#SBATCH --exclusive
#SBATCH --ntasks-per-node=1
#SBATCH --mem=0
#SBATCH --output=zorvandi-fleet-%j.out
set -uo pipefail

if [ $# -ne 1 ]; then
  echo "usage: sbatch [sbatch options] zorvandi-fleet.sbatch RESULTS_FOLDER" >&2
  exit 2
fi
folder=$1
mkdir -p "$folder" || exit 1
folder=$(cd "$folder" && pwd -P) || exit 1

# The node list, for the summary job: the nodes that should have a result.
scontrol show hostnames "$SLURM_JOB_NODELIST" >"$folder/.nodes.$SLURM_JOB_ID.tmp" &&
  mv "$folder/.nodes.$SLURM_JOB_ID.tmp" "$folder/zorvandi-fleet-$SLURM_JOB_ID.nodes"

# One node's part. srun starts it once on each node; it runs from this
# string, since the copy of this script Slurm keeps exists only on the first
# node. Arguments: the folder, the program, then its options.
# shellcheck disable=SC2016 # expanded by the bash of each node
node_step='
folder=$1
program=$2
shift 2
host=$(hostname)
# The node name Slurm uses may differ from the host name: both are recorded.
node=${SLURMD_NODENAME:-$host}
# With --cpu-bind=none the CPUs this process may use are what the site set
# up (its cgroups), not what srun chose: record them.
cpus=$(sed -n "s/^Cpus_allowed_list:[[:space:]]*//p" /proc/self/status)
base="$node.$SLURM_JOB_ID"
echo "node $node host $host job $SLURM_JOB_ID step $SLURM_STEP_ID cpus $cpus start $(date -u +%FT%TZ)"
# The result records host, node, job, step and CPUs itself; the report on
# standard output is not needed here.
"$program" "$@" --save-to "$folder" >/dev/null 2>"$folder/$base.err"
status=$?
saved=$(sed -n "s/^zorvandi-bench: saved the result to //p" "$folder/$base.err")
if [ $status -eq 0 ] && [ -n "$saved" ]; then
  rm -f "$folder/$base.err"
  echo "node $node result $saved"
else
  echo "node $node failed with status $status: $(tail -n 3 "$folder/$base.err")"
  [ $status -ne 0 ] || status=1
fi
exit $status
'

options=(--seconds "${ZORVANDI_FLEET_SECONDS:-60}" --runs "${ZORVANDI_FLEET_RUNS:-3}")
if [ "${ZORVANDI_FLEET_PER_CORE:-0}" = 1 ]; then
  options+=(--per-core)
else
  options+=(--threads all)
fi

# srun of Slurm 22.05 does not take the batch job's CPUs per task: -c gives
# the step every CPU of the node (the fewest any node of the allocation has,
# from SLURM_JOB_CPUS_PER_NODE such as "32(x2),16"). --cpu-bind=none keeps
# srun from binding the task to some of them; the site's cgroups still apply,
# and the step records the CPUs the process got.
cpus=$(echo "$SLURM_JOB_CPUS_PER_NODE" | tr ',' '\n' | sed 's/(.*//' | sort -n | head -n 1)
srun --nodes="$SLURM_JOB_NUM_NODES" --ntasks="$SLURM_JOB_NUM_NODES" --ntasks-per-node=1 \
  -c "$cpus" --cpu-bind=none --kill-on-bad-exit=0 \
  bash -c "$node_step" zorvandi-fleet-node "$folder" "${ZORVANDI_BENCH:-zorvandi-bench}" \
  "${options[@]}"
