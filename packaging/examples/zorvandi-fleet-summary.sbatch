#!/bin/bash
# The fleet report over the results zorvandi-fleet.sbatch wrote, with the
# nodes of its allocation as the hosts expected. zorvandi-fleet-submit submits
# it to start after that job with afterany, so that it runs even when some
# nodes failed (afterok would cancel it then) and lists those as missing.
#
# The job succeeds once it has reported, whatever the report found: the
# fleet's own exit status (0 nothing flagged, 4 a host or core flagged,
# others as zorvandi-bench documents) is its last line and is written alone
# to RESULTS_FOLDER/zorvandi-fleet-<fleet job>.status, where scripts read it.
# The job fails only when it could not report.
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
"${ZORVANDI_BENCH:-zorvandi-bench}" fleet "${expect[@]}" "${results[@]}"
status=$?
case $status in
  0) meaning="nothing was flagged" ;;
  4) meaning="a host or core was flagged" ;;
  6) meaning="something could not be judged" ;;
  *)
    echo "fleet status: $status (the report failed)"
    exit "$status"
    ;;
esac
echo "$status" >"$folder/.zorvandi-fleet-$fleet_job.status.tmp" &&
  mv "$folder/.zorvandi-fleet-$fleet_job.status.tmp" "$folder/zorvandi-fleet-$fleet_job.status" ||
  exit 1
echo "fleet status: $status ($meaning)"
