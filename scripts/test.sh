#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite headless:
# the release build (unit, widget and end-to-end tests), the sanitizer build
# (AddressSanitizer and UndefinedBehaviorSanitizer) and the fuzz targets.
set -uo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh || exit 1

# Warnings are errors on CI.
if [ "${CI:-}" = "true" ]; then export ZORVANDI_WERROR=ON; fi
# No test needs the user's display: widget tests run offscreen, end-to-end
# tests start their own X server.
unset DISPLAY WAYLAND_DISPLAY

passed=0
failed=0
run_preset() {
  local preset=$1
  shift
  echo "=== ${preset}: configure and build"
  if ! cmake --preset "$preset" >/dev/null || ! cmake --build --preset "$preset"; then
    echo "=== ${preset}: build failed"
    failed=$((failed + 1))
    return
  fi
  echo "=== ${preset}: test"
  local log
  log=$(mktemp)
  ctest --preset "$preset" "$@" 2>&1 | tee "$log"
  local summary
  summary=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1)
  if [ -z "$summary" ]; then
    failed=$((failed + 1))
  else
    local total failures
    failures=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$summary")
    total=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\2/' <<<"$summary")
    passed=$((passed + total - failures))
    failed=$((failed + failures))
  fi
  rm -f "$log"
}

run_preset fuzz
# The sanitizer build runs the end-to-end tests too: the real program under
# AddressSanitizer and LeakSanitizer (tests/e2e/lsan.supp names the system
# libraries whose leaks are not ours).
run_preset asan
run_preset release

echo
echo "All presets: ${passed} passed, ${failed} failed"
[ "$failed" -eq 0 ]
