#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite headless,
# one phase per preset: the fuzz targets; the sanitizer build
# (AddressSanitizer and UndefinedBehaviorSanitizer) with the quick tests
# (unit and widget tests, each run once, here) and the end-to-end tests; the
# release build with the tests that need its speed (busy, end-to-end,
# package, browser, Slurm and server tests) and the benchmark programs; the
# arm64 and s390x cross builds with their unit tests under qemu-user. A phase fails
# when its build fails or ctest does; the closing line counts the tests of
# all phases, passed, failed and skipped, and lists each skipped test with
# its reason; the exit status is 0 only when nothing failed.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
scripts/install-deps.sh --tests || exit 1

# Warnings are errors on CI. Elsewhere each build keeps the choice it was
# configured with (CMakeLists.txt).
if [ "${CI:-}" = "true" ]; then export ZORVANDI_WERROR=ON; fi
# No test needs the user's display: widget tests run offscreen, end-to-end
# tests start their own X server.
unset DISPLAY WAYLAND_DISPLAY

passed=0
failed=0
skipped=0
skipped_list=()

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
  # The counts come from ctest's own report of the run (JUnit): passed,
  # failed, and skipped with the reason each test gave. ctest's exit status
  # decides whether the preset passed.
  local report="$PWD/build/${preset}/Testing/results.xml" status counts line
  rm -f "$report"
  ctest --preset "$preset" --output-junit "$report" "$@"
  status=$?
  if ! counts=$(python3 scripts/test_counts.py "$report" 2>&1); then
    echo "=== ${preset}: no report of the tests (ctest status ${status}): ${counts}"
    failed=$((failed + 1))
    return
  fi
  local preset_passed preset_failed preset_skipped
  read -r preset_passed preset_failed preset_skipped <<<"$(head -n 1 <<<"$counts")"
  while IFS= read -r line; do
    [ -n "$line" ] && skipped_list+=("${preset}: ${line}")
  done < <(tail -n +2 <<<"$counts")
  if [ "$status" -ne 0 ] && [ "$preset_failed" -eq 0 ]; then
    echo "=== ${preset}: ctest failed (status ${status}) without naming a test"
    preset_failed=1
  fi
  passed=$((passed + preset_passed))
  failed=$((failed + preset_failed))
  skipped=$((skipped + preset_skipped))
}

# The phases. Each preset builds only what it tests and runs all it builds:
# its ZORVANDI_TESTS lists the kinds of tests it takes (tests/CMakeLists.txt),
# so a new test lands in its phase by its kind and a new phase is one line
# here. The sanitizer build runs the end-to-end tests too, for the real
# program under AddressSanitizer and LeakSanitizer (tests/e2e/lsan.supp names
# the system libraries whose leaks are not ours); the release build keeps the
# benchmark programs, which the package test's cpack would build anyway, so
# that a change that breaks them fails here.
run_preset fuzz
run_preset asan
run_preset release

# run_cross_preset <preset> <target triplet> <emulator> installed|known <library package>:
# a cross build and its unit tests under qemu-user (cmake/toolchain-*.cmake);
# a skip with its reason when the cross tools are not there (install-deps.sh
# installs them where it can). The target's library is installed (multiarch)
# or known to apt (the build downloads it).
# (The policy is read whole before it is matched: under pipefail, grep -q
# leaving early would end apt-cache with SIGPIPE and fail the pipeline.)
run_cross_preset() {
  local preset=$1 triplet=$2 emulator=$3 how=$4 library=$5 reason=""
  if [ "$(dpkg --print-architecture)" != "amd64" ]; then
    reason="the cross builds are made on an x86-64 machine"
  elif ! command -v "${triplet}-g++" >/dev/null; then
    reason="no ${triplet}-g++ (package g++-${triplet})"
  elif ! command -v "$emulator" >/dev/null; then
    reason="no ${emulator} (package qemu-user-static)"
  elif [ ! -f /usr/src/googletest/CMakeLists.txt ]; then
    reason="no GoogleTest sources in /usr/src/googletest (package googletest)"
  elif [ "$how" = installed ] &&
    [ "$(dpkg-query -W -f='${db:Status-Status}' "$library" 2>/dev/null)" != installed ]; then
    reason="${library} is not installed"
  elif [ "$how" = known ] && ! [[ $(apt-cache policy "$library" 2>/dev/null) =~ Candidate:\ [0-9] ]]; then
    reason="apt knows no ${library}: the target's architecture is not added to dpkg's"
  fi
  if [ -n "$reason" ]; then
    echo "=== ${preset}: skipped: ${reason}"
    skipped=$((skipped + 1))
    skipped_list+=("${preset}: ${reason}")
    return
  fi
  run_preset "$preset"
}

# The same bytes on every CPU: arm64, and s390x, whose byte order is the
# other one.
run_cross_preset cross-arm64 aarch64-linux-gnu qemu-aarch64-static installed zlib1g-dev:arm64
run_cross_preset cross-s390x s390x-linux-gnu qemu-s390x-static known zlib1g-dev:s390x

echo
echo "All presets: ${passed} passed, ${failed} failed, ${skipped} skipped"
for line in "${skipped_list[@]}"; do echo "  skipped: ${line}"; done
[ "$failed" -eq 0 ]
