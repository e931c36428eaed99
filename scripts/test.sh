#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite headless:
# the fuzz targets, the sanitizer build (AddressSanitizer and
# UndefinedBehaviorSanitizer) and the release build (unit, widget, package and
# end-to-end tests). A preset fails when its build fails or ctest does; the
# closing line counts the tests of all presets, and the exit status is 0 only
# when nothing failed.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
scripts/install-deps.sh || exit 1

# Warnings are errors on CI.
if [ "${CI:-}" = "true" ]; then export ZORVANDI_WERROR=ON; fi
# No test needs the user's display: widget tests run offscreen, end-to-end
# tests start their own X server.
unset DISPLAY WAYLAND_DISPLAY

passed=0
failed=0

# run_preset <preset> [<ctest argument>...]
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
  # The count comes from ctest itself: how many tests the selection holds,
  # and which of them failed or did not run (ctest lists both in
  # LastTestsFailed.log). Its exit status decides whether the preset passed.
  local total failures=0 status
  total=$(ctest --preset "$preset" "$@" --show-only | sed -n 's/^Total Tests: \([0-9]*\)$/\1/p')
  local failed_list="build/${preset}/Testing/Temporary/LastTestsFailed.log"
  rm -f "$failed_list"
  ctest --preset "$preset" "$@"
  status=$?
  if [ -f "$failed_list" ]; then failures=$(grep -c . "$failed_list"); fi
  if [ "$status" -ne 0 ] && [ "$failures" -eq 0 ]; then
    echo "=== ${preset}: ctest failed (status ${status}) without naming a test"
    failures=1
  fi
  total=${total:-0}
  if [ "$total" -gt "$failures" ]; then passed=$((passed + total - failures)); fi
  failed=$((failed + failures))
}

# Each preset builds what it tests (the fuzz and asan presets leave the rest
# out); the release build keeps the benchmark programs, which the package
# test's cpack would build anyway, so that a change that breaks them fails
# here.
run_preset fuzz
# The sanitizer build runs the end-to-end tests too: the real program under
# AddressSanitizer and LeakSanitizer (tests/e2e/lsan.supp names the system
# libraries whose leaks are not ours).
run_preset asan
run_preset release

echo
echo "All presets: ${passed} passed, ${failed} failed"
[ "$failed" -eq 0 ]
