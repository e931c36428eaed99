#!/usr/bin/env bash
# A throwaway PostgreSQL 15 cluster for the server's tests and benchmark:
# made in a fresh temporary folder, listening only on a Unix socket in that
# folder (no TCP at all), stopped and removed by the caller.
#
#   postgres_cluster.sh create        make, start, and print the cluster's folder
#   postgres_cluster.sh uri DIR       the libpq address of its database
#   postgres_cluster.sh newdb DIR NAME  make another, empty database; its address
#   postgres_cluster.sh stop DIR      stop it (fast shutdown), data kept
#   postgres_cluster.sh start DIR     start it again on the same data
#   postgres_cluster.sh remove DIR    stop it if it runs, and delete the folder
#
# PostgreSQL refuses to run as root, so under root (as the tests run here
# and in CI) the server runs as the `postgres` user and the folder is given
# to it. `create` exits with 77, the tests' skip status, and one sentence on
# standard error when it cannot make a cluster here: no PostgreSQL 15
# programs, or root without a `postgres` user.
set -euo pipefail

bin=${ZORVANDI_POSTGRES_BIN:-/usr/lib/postgresql/15/bin}
database=zorvandi
role=zorvandi
skip=77

# Runs a command as the user that owns the cluster.
as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

can_run_here() {
  if [ ! -x "$bin/initdb" ] || [ ! -x "$bin/pg_ctl" ]; then
    echo "PostgreSQL 15 is not installed here ($bin/initdb not found)." >&2
    return 1
  fi
  if [ "$(id -u)" -eq 0 ] && ! id postgres >/dev/null 2>&1; then
    echo "Running as root, and there is no postgres user to run PostgreSQL as." >&2
    return 1
  fi
}

pg_start() {
  local dir=$1
  if ! as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 start >/dev/null; then
    echo "PostgreSQL did not start; its log follows." >&2
    cat "$dir/server.log" >&2 || true
    return 1
  fi
}

create() {
  can_run_here || exit $skip
  local dir
  dir=$(mktemp -d "${TMPDIR:-/tmp}/zorvandi-postgres.XXXXXX")
  if [ "$(id -u)" -eq 0 ]; then chown postgres: "$dir"; fi
  chmod 700 "$dir"
  as_owner mkdir "$dir/socket"
  if ! as_owner "$bin/initdb" -D "$dir/data" -U "$role" --auth=trust --no-sync --encoding=UTF8 \
    --locale=C.UTF-8 >"$dir/initdb.log" 2>&1; then
    echo "initdb failed; its output follows." >&2
    cat "$dir/initdb.log" >&2
    rm -rf "$dir"
    exit 1
  fi
  # Only the private socket: no TCP port to collide with another cluster or
  # to reach from elsewhere. The folder is the owner's alone, so trusting
  # local connections lets nobody else in.
  as_owner tee -a "$dir/data/postgresql.conf" >/dev/null <<EOF
listen_addresses = ''
unix_socket_directories = '$dir/socket'
unix_socket_permissions = 0700
max_connections = 100
shared_buffers = 32MB
EOF
  if ! pg_start "$dir"; then
    rm -rf "$dir"
    exit 1
  fi
  as_owner "$bin/createdb" -h "$dir/socket" -U "$role" "$database"
  echo "$dir"
}

checked_dir() {
  local dir=${1:?the cluster folder is missing}
  [ -f "$dir/data/PG_VERSION" ] || {
    echo "$dir holds no cluster made by this script." >&2
    exit 2
  }
  echo "$dir"
}

command=${1:-}
case "$command" in
  create) create ;;
  uri)
    dir=$(checked_dir "${2:-}")
    echo "postgresql:///$database?host=$dir/socket&user=$role"
    ;;
  newdb)
    dir=$(checked_dir "${2:-}")
    name=${3:?the database name is missing}
    [[ $name =~ ^[a-z][a-z0-9_]*$ ]] || {
      echo "A database name is lower-case letters, digits and _." >&2
      exit 2
    }
    as_owner "$bin/createdb" -h "$dir/socket" -U "$role" "$name"
    echo "postgresql:///$name?host=$dir/socket&user=$role"
    ;;
  stop)
    dir=$(checked_dir "${2:-}")
    as_owner "$bin/pg_ctl" -D "$dir/data" -m fast -w -t 60 stop >/dev/null
    ;;
  start)
    dir=$(checked_dir "${2:-}")
    pg_start "$dir"
    ;;
  remove)
    dir=$(checked_dir "${2:-}")
    as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate -w -t 60 stop >/dev/null 2>&1 || true
    rm -rf "$dir"
    ;;
  *)
    echo "usage: $0 create | uri DIR | newdb DIR NAME | stop DIR | start DIR | remove DIR" >&2
    exit 2
    ;;
esac
