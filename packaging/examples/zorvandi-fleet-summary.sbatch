#!/bin/bash
# The fleet report over the results zorvandi-fleet.sbatch wrote, with the
# nodes of its allocation as the hosts expected. zorvandi-fleet-submit submits
# it to start after that job with afterany, so that it runs even when some
# nodes failed (afterok would cancel it then) and lists those as missing.
#
#   sbatch --dependency=afterany:<fleet job> zorvandi-fleet-summary.sbatch <folder> <fleet job>
#
#SBATCH --job-name=zorvandi-fleet-summary
#SBATCH --ntasks=1
#SBATCH --output=zorvandi-fleet-summary-%j.out
set -uo pipefail

if [ $# -ne 2 ]; then
  echo "usage: sbatch zorvandi-fleet-summary.sbatch RESULTS_FOLDER FLEET_JOB_ID" >&2
  exit 2
fi
folder=$1
fleet_job=$2
echo "summary of job $fleet_job in $folder, started $(date -u +%FT%TZ)"

# The fleet job writes its node list when it starts; if it never started,
# the scheduler may still know the nodes it had.
nodes_file="$folder/zorvandi-fleet-$fleet_job.nodes"
if [ -s "$nodes_file" ]; then
  mapfile -t expected <"$nodes_file"
else
  nodelist=$(scontrol show job "$fleet_job" 2>/dev/null | sed -n 's/^ *NodeList=\([^ ]*\).*/\1/p')
  expected=()
  if [ -n "$nodelist" ] && [ "$nodelist" != "(null)" ]; then
    mapfile -t expected < <(scontrol show hostnames "$nodelist")
  fi
fi
echo "expected: ${expected[*]:-(none known)}"
# This job's results only: the folder may hold those of earlier checks.
mapfile -t results < <(find "$folder" -maxdepth 1 -name "*.$fleet_job.*.json" ! -name '.*' | sort)
echo "results: $(for file in "${results[@]}"; do printf '%s ' "${file##*/}"; done)"
if [ ${#results[@]} -eq 0 ]; then
  echo "no node wrote a result; see $folder/*.$fleet_job.err and zorvandi-fleet-$fleet_job.out"
  exit 1
fi

expect=()
for node in "${expected[@]}"; do expect+=(--expect "$node"); done
exec "${ZORVANDI_BENCH:-zorvandi-bench}" fleet "${expect[@]}" "${results[@]}"
