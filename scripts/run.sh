#!/usr/bin/env bash
# Installs what building and running the programs needs and is missing,
# builds the release program and opens its window. The build has a folder of
# its own (preset program: the window and the command, no tests), so that
# the test command's builds and this one never change each other's settings.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset program >/dev/null
cmake --build --preset program --target zorvandi
exec build/program/zorvandi
