#!/usr/bin/env bash
# The shipped fleet scripts on a real single-node Slurm: brings up munged,
# slurmctld and slurmd on this machine, configured in a temporary folder on
# ports of their own, submits zorvandi-fleet-submit with one-second runs,
# waits for the fleet job and its summary job and checks what they wrote.
# Stops everything it started. Needs root (slurmd starts jobs as their user);
# without root or without Debian's Slurm and munge it reports a skip.
#
# The node's Slurm name (zorvandi-node1) differs from the host name on
# purpose: the scripts and the result must record both, and the result's file
# name holds both.
#
# Usage: slurm_test.sh <zorvandi-bench> <source folder>
# Exit status: 0 passed, 1 failed, 77 skipped (with its reason).
set -uo pipefail

bench=$1
examples=$2/packaging/examples
skip() {
  echo "SKIP: $*"
  exit 77
}

[ "$(id -u)" -eq 0 ] || skip "needs root to run slurmd (uid $(id -u))"
for program in munged munge unmunge slurmctld slurmd sbatch squeue sinfo scontrol scancel srun python3; do
  command -v "$program" >/dev/null || skip "$program is not installed (scripts/install-deps.sh --tests installs it)"
done

work=$(mktemp -d /tmp/zorvandi-slurm.XXXXXX)
daemons=()      # pids of the daemons, in start order
jobs_started=() # Slurm job ids
started_ns=$(date +%s%N)

cleanup() {
  local i pid j
  if [ ${#jobs_started[@]} -gt 0 ]; then scancel "${jobs_started[@]}" 2>/dev/null; fi
  # Last started first: slurmd, slurmctld, munged. SIGKILL after 10 s.
  for ((i = ${#daemons[@]} - 1; i >= 0; i--)); do
    pid=${daemons[i]}
    kill "$pid" 2>/dev/null || continue
    for ((j = 0; j < 100; j++)); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
# Ends the test at once, with the daemons' logs.
abort() {
  echo "FAIL: $*"
  local log
  for log in "$work"/munged.log "$work"/slurmctld.log "$work"/slurmd.log; do
    [ -s "$log" ] && { echo "--- $log (last 30 lines)"; tail -n 30 "$log"; }
  done
  exit 1
}

# Polls "$@" every 0.1 s until it succeeds, for at most $timeout seconds.
timeout=30
wait_until() {
  local deadline=$(($(date +%s) + timeout))
  until "$@"; do
    [ "$(date +%s)" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

# A TCP port nothing listens on.
free_port() {
  local port
  while :; do
    port=$((20000 + RANDOM % 40000))
    if [ -z "$(ss -Htln "sport = :$port")" ]; then
      echo "$port"
      return
    fi
  done
}

# munged wants its key private and its socket's folder open to all (x).
start_munge() {
  chmod 711 "$work"
  mkdir -m 700 "$work/munge-key"
  mkdir -m 711 "$work/munge"
  head -c 1024 /dev/urandom >"$work/munge-key/munge.key"
  chmod 400 "$work/munge-key/munge.key"
  socket=$work/munge/munge.socket
  munged --foreground --socket="$socket" --key-file="$work/munge-key/munge.key" \
    --log-file="$work/munged.log" --pid-file="$work/munge-key/munged.pid" \
    --seed-file="$work/munge-key/munged.seed" 2>>"$work/munged.log" &
  daemons+=($!)
  munge_works() {
    kill -0 "${daemons[-1]}" 2>/dev/null || abort "munged ended"
    munge -n -S "$socket" 2>/dev/null | unmunge -S "$socket" >/dev/null 2>&1
  }
  wait_until munge_works || abort "munged did not start"
}

write_slurm_conf() {
  host=$(hostname -s)
  node=zorvandi-node1
  # slurmd -C: the real CPUs and memory, as "NodeName=... CPUs=... RealMemory=...".
  local hardware
  hardware=$(slurmd -C | sed -n 's/^NodeName=[^ ]* //p')
  [ -n "$hardware" ] || abort "slurmd -C gave no node line"
  mkdir -p "$work/state" "$work/spool"
  cat >"$work/slurm.conf" <<EOF
ClusterName=zorvandi-test
SlurmctldHost=$host
SlurmUser=root
SlurmctldPort=$(free_port)
SlurmdPort=$(free_port)
AuthType=auth/munge
AuthInfo=socket=$socket
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/slurmctld.log
SlurmdLogFile=$work/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
MpiDefault=none
ReturnToService=2
AccountingStorageType=accounting_storage/none
JobAcctGatherType=jobacct_gather/none
JobCompType=jobcomp/none
InactiveLimit=0
KillWait=5
MinJobAge=600
NodeName=$node NodeHostname=$host $hardware State=UNKNOWN
PartitionName=test Nodes=$node Default=YES MaxTime=60 State=UP
EOF
  export SLURM_CONF=$work/slurm.conf
}

node_idle() {
  local pid
  for pid in "${daemons[@]}"; do kill -0 "$pid" 2>/dev/null || abort "a daemon ended (pid $pid)"; done
  [[ $(sinfo -h -n "$node" -o %T 2>/dev/null) == idle ]]
}

start_slurm() {
  slurmctld -D -f "$SLURM_CONF" >>"$work/slurmctld.log" 2>&1 &
  daemons+=($!)
  slurmd -D -N "$node" -f "$SLURM_CONF" >>"$work/slurmd.log" 2>&1 &
  daemons+=($!)
  wait_until node_idle || abort "the node did not become idle: $(sinfo 2>&1)"
  echo "Slurm up: node $node (host $host) idle after $((($(date +%s%N) - started_ns) / 1000000)) ms"
}

# "KEY=value" of `scontrol show job`.
job_field() { scontrol show job "$1" | grep -o "\b$2=[^ ]*" | head -n 1 | cut -d= -f2-; }
job_ended() {
  local id state
  for id in "$@"; do
    state=$(job_field "$id" JobState)
    case $state in COMPLETED | FAILED | CANCELLED | TIMEOUT | NODE_FAIL | OUT_OF_MEMORY) ;; *) return 1 ;; esac
  done
}

start_munge
write_slurm_conf
start_slurm

# The fleet job is held until the summary job's dependency has been seen.
results=$work/results
submitted=$(ZORVANDI_BENCH=$bench ZORVANDI_FLEET_SECONDS=1 ZORVANDI_FLEET_RUNS=1 \
  bash "$examples/zorvandi-fleet-submit" -N 1 --hold "$results" 2>&1) ||
  abort "zorvandi-fleet-submit failed: $submitted"
echo "$submitted"
[[ $submitted =~ fleet\ job\ ([0-9]+),\ summary\ job\ ([0-9]+) ]] || abort "no job ids in: $submitted"
fleet_job=${BASH_REMATCH[1]}
summary_job=${BASH_REMATCH[2]}
jobs_started=("$fleet_job" "$summary_job")

[ "$(job_field "$summary_job" Dependency)" = "afterany:$fleet_job(unfulfilled)" ] ||
  fail "the summary job does not wait for the fleet job with afterany: $(job_field "$summary_job" Dependency)"
[ "$(job_field "$summary_job" JobState)" = PENDING ] || fail "the summary job did not wait"
# Time limits the scheduler can plan with: one 1 s run and 10 minutes for
# starting and saving; the summary's own 10 minutes.
[ "$(job_field "$fleet_job" TimeLimit)" = 00:11:00 ] ||
  fail "the fleet job's time limit is $(job_field "$fleet_job" TimeLimit), not 00:11:00"
[ "$(job_field "$summary_job" TimeLimit)" = 00:10:00 ] ||
  fail "the summary job's time limit is $(job_field "$summary_job" TimeLimit), not 00:10:00"
scontrol release "$fleet_job" || abort "cannot release the fleet job"

timeout=90
wait_until job_ended "$fleet_job" "$summary_job" ||
  abort "the jobs did not end: $(squeue 2>&1)"
echo "both jobs ended after $((($(date +%s%N) - started_ns) / 1000000)) ms"

# --- What the fleet job wrote.
[ "$(job_field "$fleet_job" JobState)" = COMPLETED ] ||
  fail "fleet job: $(job_field "$fleet_job" JobState) exit $(job_field "$fleet_job" ExitCode)"
# The step's lines in the job's output: where it ran, and its result file.
fleet_out=$results/zorvandi-fleet-$fleet_job.out
node_line=$(grep "^node $node host " "$fleet_out")
echo "$node_line"
allowed_cpus=$(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status)
[[ $node_line == "node $node host $(hostname) job $fleet_job step 0 cpus $allowed_cpus start "* ]] ||
  fail "the step did not record node, host, job and CPUs: '$node_line' ($fleet_out: $(cat "$fleet_out"))"
# --save-to names the file after the host, the node (which differs here), the
# job, the start, the process and a random part.
result=$(sed -n "s/^node $node result //p" "$fleet_out")
[[ $result == "$results/$(hostname).$node.$fleet_job."*.json ]] ||
  fail "the step did not report a result named after host, node and job: '$result'"
saved=$(find "$results" -maxdepth 1 -name '*.json' -printf '%f ')
[ "$saved" = "${result##*/} " ] || fail "the results folder holds '$saved', not just ${result##*/}"
if [ -f "$result" ]; then
  python3 - "$result" <<'EOF' || fail "$result is not a whole result"
import json, sys
result = json.load(open(sys.argv[1]))
assert result["score"] > 0, result["score"]
assert len(result["runs"]) == 1, result["runs"]
assert result["threads"] == result["online_cpus"], "not all CPUs"
EOF
else
  fail "no result file '$result': $(ls -A "$results")"
fi
leftovers=$(find "$results" -mindepth 1 -maxdepth 1 -name '.*' -printf '%f ')
[ -z "$leftovers" ] || fail "temporary files left in the results folder: $leftovers"
[ "$(cat "$results/zorvandi-fleet-$fleet_job.nodes" 2>/dev/null)" = "$node" ] ||
  fail "the node list is not $node"

# --- The summary job: after the fleet job ended, over its node list.
summary_out=$results/zorvandi-fleet-summary-$fleet_job.out
if [ -f "$summary_out" ]; then
  echo "--- summary job output"
  cat "$summary_out"
  [[ $(job_field "$summary_job" StartTime) > $(job_field "$fleet_job" EndTime) ||
    $(job_field "$summary_job" StartTime) == $(job_field "$fleet_job" EndTime) ]] ||
    fail "the summary started before the fleet job ended"
  grep -qx "expected: $node" "$summary_out" || fail "the summary does not expect $node"
  grep -qx "results: ${result##*/} " "$summary_out" || fail "the summary did not see the result"
else
  fail "the summary job wrote no $summary_out"
fi

# --- The per-core mode, without a summary: one result with a score for every
# CPU of the node.
per_core_results=$work/per-core
per_core_job=$(ZORVANDI_BENCH=$bench ZORVANDI_FLEET_SECONDS=1 ZORVANDI_FLEET_RUNS=1 \
  ZORVANDI_FLEET_PER_CORE=1 sbatch --parsable -N 1 --output="$work/per-core-%j.out" \
  "$examples/zorvandi-fleet.sbatch" "$per_core_results") || abort "sbatch failed: $per_core_job"
jobs_started+=("$per_core_job")
wait_until job_ended "$per_core_job" || abort "the per-core job did not end: $(squeue 2>&1)"
[ "$(job_field "$per_core_job" JobState)" = COMPLETED ] ||
  fail "per-core job: $(job_field "$per_core_job" JobState) $(cat "$work/per-core-$per_core_job.out")"
per_core_result=$(find "$per_core_results" -maxdepth 1 -name "*.$node.$per_core_job.*.json")
python3 - "$per_core_result" "$allowed_cpus" <<'EOF' ||
import json, sys
result = json.load(open(sys.argv[1]))
cpus = []
for part in sys.argv[2].split(","):
    first, _, last = part.partition("-")
    cpus += range(int(first), int(last or first) + 1)
assert [core["cpu"] for core in result["per_core"]] == cpus, result["per_core"]
assert all(core["score"] > 0 for core in result["per_core"]), result["per_core"]
EOF
  fail "the per-core result has no score for each CPU ($allowed_cpus)"

# --- Where the result says it ran, and the summary's fleet report.
python3 - "$result" "$node" "$(hostname)" "$fleet_job" "$allowed_cpus" "$(uname -r)" <<'EOF' ||
import json, re, sys
result = json.load(open(sys.argv[1]))
host = result["host"]
assert host["name"] == sys.argv[3], host
assert host["node"] == sys.argv[2], host
assert host["job_id"] == sys.argv[4], host
assert host["step_id"] == "0", host
assert host["cpus"] == sys.argv[5], host
assert host["kernel"] == sys.argv[6], host
assert re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ", result["started_at"]), result["started_at"]
EOF
  fail "the result does not say where it ran"
[ "$(job_field "$summary_job" ExitCode)" = 0:0 ] || fail "the summary job failed: $(job_field "$summary_job" ExitCode)"
grep -q "^$(hostname) *$node " "$summary_out" || fail "the report has no row for host $(hostname), node $node"
# One host; if its one-second run was disturbed, none undisturbed.
grep -Eq "too small to judge \([01] (undisturbed )?hosts?, at least 5 needed\)" "$summary_out" ||
  fail "the report does not say the group is too small to judge"
grep -q "^missing" "$summary_out" && fail "the report calls an expected host missing"
# The summary job succeeded because it reported; the fleet's own status is
# its last line and the content of the status file.
"$bench" fleet --expect "$node" "$result" >/dev/null 2>&1
fleet_status=$?
status_file=$results/zorvandi-fleet-$fleet_job.status
[ "$(cat "$status_file" 2>/dev/null)" = "$fleet_status" ] ||
  fail "$status_file holds '$(cat "$status_file" 2>/dev/null)', not the fleet's status $fleet_status"
[[ $(tail -n 1 "$summary_out") == "fleet status: $fleet_status ("*")" ]] ||
  fail "the summary's last line is not the fleet status: $(tail -n 1 "$summary_out")"

# An --time among the sbatch options wins over the script's own; the job is
# only submitted, held and cancelled.
held=$(ZORVANDI_BENCH=$bench bash "$examples/zorvandi-fleet-submit" -N 1 --hold --time=7 \
  "$work/held" 2>&1) || abort "zorvandi-fleet-submit failed: $held"
[[ $held =~ fleet\ job\ ([0-9]+),\ summary\ job\ ([0-9]+) ]] || abort "no job ids in: $held"
jobs_started+=("${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}")
[ "$(job_field "${BASH_REMATCH[1]}" TimeLimit)" = 00:07:00 ] ||
  fail "--time=7 did not win: $(job_field "${BASH_REMATCH[1]}" TimeLimit)"
scancel "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}"

echo "done in $((($(date +%s%N) - started_ns) / 1000000)) ms"
[ "$failures" -eq 0 ] || exit 1
