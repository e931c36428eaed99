#!/usr/bin/env bash
# Installs what is missing, builds the release program and opens its window.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target zorvandi
exec build/release/zorvandi
