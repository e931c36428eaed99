#!/usr/bin/env bash
# The contributor's loop after a change: builds the sanitizer preset (asan)
# and runs its quick tests (label quick: the unit and widget tests, those
# that neither keep a CPU busy nor start a display, a package build or
# Slurm), two at a time. The build is the one scripts/test.sh runs them in,
# so a loop after a change recompiles only what changed; scripts/test.sh
# stays the whole check.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset asan >/dev/null
cmake --build --preset asan
exec ctest --preset asan -L '^quick$'
