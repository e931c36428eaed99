#!/usr/bin/env bash
# Started where there is no display at all (a text console, ssh without X
# forwarding): one line on standard error that says so and names
# zorvandi-bench, and exit status 255, instead of Qt's abort. A platform the
# user chose is still used as given. $1: the program.
source "$(dirname "$0")/harness.sh"
program=$1
export XDG_RUNTIME_DIR="$HARNESS_TMP/runtime"
mkdir -m 700 -p "$XDG_RUNTIME_DIR"

# Unset, and set but empty.
for how in unset empty; do
  if [ "$how" = unset ]; then
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" \
      >"$HARNESS_TMP/out" 2>"$HARNESS_TMP/err" </dev/null
  else
    env DISPLAY= WAYLAND_DISPLAY= QT_QPA_PLATFORM= "$program" \
      >"$HARNESS_TMP/out" 2>"$HARNESS_TMP/err" </dev/null
  fi
  status=$?
  echo "no display ($how): status $status, stderr: $(head -n 1 "$HARNESS_TMP/err")"
  [ "$status" = 255 ] || fail "exit status without a display ($how): $status"
  [ "$(wc -l <"$HARNESS_TMP/err")" = 1 ] || fail "not one line on stderr: $(cat "$HARNESS_TMP/err")"
  grep -q '^zorvandi: no display to open the window on' "$HARNESS_TMP/err" || fail "no reason given"
  grep -qw 'zorvandi-bench' "$HARNESS_TMP/err" || fail "zorvandi-bench not named"
  [ ! -s "$HARNESS_TMP/out" ] || fail "output on stdout: $(cat "$HARNESS_TMP/out")"
done

# The user's own choice of platform goes to Qt even without a display: the
# offscreen platform needs none, and the window comes up there.
export QT_QPA_PLATFORM=offscreen
unset DISPLAY WAYLAND_DISPLAY
start_app "$program"
sleep 1
kill -0 "$APP_PID" 2>/dev/null || fail "QT_QPA_PLATFORM=offscreen did not start: $(cat "$HARNESS_TMP/app.err")"
echo "PASS"
