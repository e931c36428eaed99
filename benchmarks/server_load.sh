#!/usr/bin/env bash
# The results server under load, with wrk on loopback: not a test, a
# measurement to report (docs/server-load.md says how to read it).
#
#   benchmarks/server_load.sh [BUILD_DIR] [sqlite|postgresql|both]
#
# For each database: a fresh one (a temporary SQLite file, or a throwaway
# PostgreSQL 15 cluster from tests/server/postgres_cluster.sh) filled with
# 100,000 made-up results (benchmarks/server_load_population.h), the real
# zorvandi-server on 127.0.0.1 with its rate limits raised out of the way,
# then wrk: standing queries of the stored groups at varied scores, and
# uploads of results it has not seen; the requests per second with median
# and 99th-percentile latency, and the server's peak resident memory
# (VmHWM). Everything it made is removed at the end.
#
# ZORVANDI_LOAD_FILLED=DATABASE measures a database filled before (a SQLite
# file or a postgresql:// address, which the uploads then add to) instead of
# making and filling one; ZORVANDI_LOAD_BODIES=FILE takes the upload bodies
# from a file written by zorvandi_server_load_bodies before.
# ZORVANDI_LOAD_RESULTS (100000), ZORVANDI_LOAD_SECONDS (10, each wrk run),
# ZORVANDI_LOAD_CONNECTIONS (16), ZORVANDI_LOAD_WRK_THREADS (1) and
# ZORVANDI_LOAD_SERVER_THREADS (the server's default when unset) change it.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build/release}" && pwd)
databases=${2:-both}
results=${ZORVANDI_LOAD_RESULTS:-100000}
seconds=${ZORVANDI_LOAD_SECONDS:-10}
connections=${ZORVANDI_LOAD_CONNECTIONS:-16}
wrk_threads=${ZORVANDI_LOAD_WRK_THREADS:-1}
cluster_script=$here/../tests/server/postgres_cluster.sh
upload_bodies=15000

for program in zorvandi-server zorvandi_server_load_seed zorvandi_server_load_bodies; do
  [ -x "$build/$program" ] || {
    echo "$build/$program is missing: build it first (cmake --build --preset release --target $program)." >&2
    exit 2
  }
done
command -v wrk >/dev/null || {
  echo "wrk is not installed (scripts/install-deps.sh installs it)." >&2
  exit 2
}

work=$(mktemp -d "${TMPDIR:-/tmp}/zorvandi-load.XXXXXX")
server_pid=
cluster=
in_memory=
cleanup() {
  if [ -n "$in_memory" ]; then rm -rf "$in_memory"; fi
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true; fi
  if [ -n "$cluster" ]; then bash "$cluster_script" remove "$cluster" || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# Bodies the seeded database has not seen: another seed.
bodies=${ZORVANDI_LOAD_BODIES:-$work/bodies.jsonl}
if [ -z "${ZORVANDI_LOAD_BODIES:-}" ]; then
  "$build/zorvandi_server_load_bodies" "$upload_bodies" 10 2 >"$bodies"
fi
echo "upload bodies: $(wc -l <"$bodies") results of 10-s runs, $(($(stat -c %s "$bodies") / $(wc -l <"$bodies"))) bytes on average"

start_server() {
  local database=$1
  local server_options=(--db "$database" --listen 127.0.0.1:0 --port-file "$work/port"
    --uploads-per-second 1000000 --upload-burst 1000000 --reads-per-second 1000000
    --read-burst 1000000)
  if [ -n "${ZORVANDI_LOAD_SERVER_THREADS:-}" ]; then
    server_options+=(--threads "$ZORVANDI_LOAD_SERVER_THREADS")
  fi
  rm -f "$work/port"
  "$build/zorvandi-server" "${server_options[@]}" >"$work/server.log" 2>&1 &
  server_pid=$!
  for _ in $(seq 200); do
    [ -s "$work/port" ] && break
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -s "$work/port" ] || {
    echo "the server did not start; its log follows." >&2
    cat "$work/server.log" >&2
    exit 1
  }
  port=$(cat "$work/port")
}

stop_server() {
  kill "$server_pid"
  wait "$server_pid" || true
  server_pid=
}

# Standing queries of every group with results, at scores spread over each
# group's range, as paths for wrk.
write_standing_paths() {
  curl -sf "http://127.0.0.1:$port/api/v1/groups?limit=1000" >"$work/groups.json"
  python3 - "$work/groups.json" >"$work/paths.txt" <<'EOF'
import json, random, sys, urllib.parse
random.seed(3)
groups = json.load(open(sys.argv[1]))["groups"]
for group in groups:
    median = group.get("median") or 10.0
    for _ in range(20):
        score = round(median * random.uniform(0.7, 1.3), 2)
        print("/api/v1/standing?group=%s&score=%s" % (urllib.parse.quote(group["group"], safe=""), score))
EOF
  echo "standing queries: $(wc -l <"$work/paths.txt") paths over $(python3 -c 'import json,sys; print(len(json.load(open(sys.argv[1]))["groups"]))' "$work/groups.json") groups"
}

# The server's CPU time so far (user and system), in clock ticks.
server_ticks() { awk '{ print $14 + $15 }' "/proc/$server_pid/stat"; }

# A wrk run, and the server's CPU time per request in it: a figure that
# other work on the machine changes far less than the requests per second.
run_wrk() {
  local what=$1
  shift
  echo "--- $what: wrk -t$wrk_threads -c$connections -d${seconds}s"
  local before after requests
  before=$(server_ticks)
  wrk -t"$wrk_threads" -c"$connections" -d"${seconds}s" --latency "$@" | tee "$work/wrk.txt"
  after=$(server_ticks)
  requests=$(awk '/requests in/ { print $1 }' "$work/wrk.txt")
  awk -v ticks=$((after - before)) -v hz="$(getconf CLK_TCK)" -v requests="$requests" \
    'BEGIN { if (requests > 0) printf "server CPU: %.3f ms a request\n", 1000 * ticks / hz / requests }'
}

# Fills the database with the made-up results. Only the filling is spared
# the wait for the disk: SQLite's file is filled in memory (/dev/shm) and
# then copied, PostgreSQL's sessions of the filling commit without waiting
# for the log's flush. The server measured afterwards commits as always.
seed() {
  local name=$1 database=$2
  if [ "$name" = SQLite ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
    in_memory=$(mktemp -d /dev/shm/zorvandi-load.XXXXXX)
    "$build/zorvandi_server_load_seed" "$in_memory/results.db" "$results" 1
    cp "$in_memory/results.db" "$database"
    rm -rf "$in_memory"
    in_memory=
  else
    PGOPTIONS="-c synchronous_commit=off" "$build/zorvandi_server_load_seed" "$database" "$results" 1
  fi
}

measure() {
  local name=$1 database=$2
  echo "=== $name"
  if [ -z "${ZORVANDI_LOAD_FILLED:-}" ]; then seed "$name" "$database"; fi
  start_server "$database"
  write_standing_paths
  run_wrk "$name standing queries" -s "$here/server_load_standing.lua" \
    "http://127.0.0.1:$port" -- "$work/paths.txt"
  run_wrk "$name uploads" -s "$here/server_load_upload.lua" \
    "http://127.0.0.1:$port" -- "$bodies" "$wrk_threads"
  echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
  echo "$name server: $(grep -E '^(VmHWM|VmRSS)' /proc/"$server_pid"/status | tr -s ' \t' ' ' | paste -sd ',')"
  stop_server
}

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
if [ -n "${ZORVANDI_LOAD_FILLED:-}" ]; then
  case "$ZORVANDI_LOAD_FILLED" in
    postgresql://* | postgres://*) measure PostgreSQL "$ZORVANDI_LOAD_FILLED" ;;
    *) measure SQLite "$ZORVANDI_LOAD_FILLED" ;;
  esac
  exit 0
fi
if [ "$databases" = sqlite ] || [ "$databases" = both ]; then
  measure SQLite "$work/results.db"
fi
if [ "$databases" = postgresql ] || [ "$databases" = both ]; then
  status=0
  cluster=$(bash "$cluster_script" create) || status=$?
  if [ "$status" -eq 77 ]; then
    echo "=== PostgreSQL: not measured, no cluster can be made here."
  elif [ "$status" -ne 0 ]; then
    exit 1
  else
    measure PostgreSQL "$(bash "$cluster_script" uri "$cluster")"
  fi
fi
