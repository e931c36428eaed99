#!/usr/bin/env bash
# The contributor's loop after a change: builds the release preset and runs
# its unit and widget tests, those that neither keep a CPU busy
# (RESOURCE_LOCK cpu, RUN_SERIAL) nor start a display, a package build or
# Slurm, two at a time. scripts/test.sh stays the whole check.
set -euo pipefail
cd "$(dirname "$0")/.."

# The preset takes ZORVANDI_WERROR from the environment; when it is not set,
# the build keeps the choice it was configured with (scripts/test.sh on CI
# sets it), so that the loop never recompiles everything for it.
cache=build/release/CMakeCache.txt
if [ -z "${ZORVANDI_WERROR:-}" ] && [ -f "$cache" ]; then
  ZORVANDI_WERROR=$(sed -n 's/^ZORVANDI_WERROR:[A-Z]*=//p' "$cache")
  export ZORVANDI_WERROR
fi
cmake --preset release >/dev/null
cmake --build --preset release

# The tests by their own properties: ctest's list of them, in JSON.
numbers=$(ctest --preset release --show-only=json-v1 | python3 -c '
import json, sys
heavy = {"e2e", "package", "fleet"}
picked = []
for number, test in enumerate(json.load(sys.stdin)["tests"], 1):
    properties = {p["name"]: p["value"] for p in test.get("properties", [])}
    busy = "cpu" in properties.get("RESOURCE_LOCK", []) or properties.get("RUN_SERIAL")
    if not busy and not heavy & set(properties.get("LABELS", [])):
        picked.append(str(number))
print(",".join(picked))
')
[ -n "$numbers" ] || { echo "quick-test: no tests to run" >&2; exit 1; }
exec ctest --preset release -I "0,0,0,${numbers}"
