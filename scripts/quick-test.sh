#!/usr/bin/env bash
# The contributor's loop after a change: builds the release preset and runs
# its unit and widget tests, those that neither keep a CPU busy
# (RESOURCE_LOCK cpu, RUN_SERIAL) nor start a display, a package build or
# Slurm, two at a time. scripts/test.sh stays the whole check. Uses ccache
# when it is installed, so that a build after a small change recompiles
# little.
set -euo pipefail
cd "$(dirname "$0")/.."

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake --preset release "${launcher[@]}" >/dev/null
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
