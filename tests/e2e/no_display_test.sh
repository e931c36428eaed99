#!/usr/bin/env bash
# Started where there is no display at all (a text console, ssh without X
# forwarding): one line on standard error that says so and names
# zorvandi-bench, and exit status 255, instead of Qt's abort; the same where
# the display named is not there. A platform the user chose is still used as
# given. $1: the program.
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

# A display that is set but not there: DISPLAY naming an X server that does
# not answer (a display number without a server), WAYLAND_DISPLAY naming a
# socket that does not exist. Each gives one line that names the variable
# and its value, and exit status 255, instead of Qt's abort.
number=90
while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do number=$((number + 1)); done
cases=(
  "DISPLAY=:$number|zorvandi: the X display DISPLAY=:$number does not answer; "
  "WAYLAND_DISPLAY=zorvandi-e2e-none|zorvandi: the Wayland display WAYLAND_DISPLAY=zorvandi-e2e-none is not there; "
)
for entry in "${cases[@]}"; do
  setting=${entry%%|*}
  expected="${entry#*|}zorvandi-bench runs the same test without a window"
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$setting" "$program" \
    >"$HARNESS_TMP/out" 2>"$HARNESS_TMP/err" </dev/null
  status=$?
  echo "$setting: status $status, stderr: $(head -n 1 "$HARNESS_TMP/err")"
  [ "$status" = 255 ] || fail "exit status with $setting: $status: $(cat "$HARNESS_TMP/err")"
  [ "$(cat "$HARNESS_TMP/err")" = "$expected" ] || fail "stderr with $setting: $(cat "$HARNESS_TMP/err")"
  [ ! -s "$HARNESS_TMP/out" ] || fail "output on stdout: $(cat "$HARNESS_TMP/out")"
done

# The user's own choice of platform goes to Qt even without a display: Qt's
# VNC platform needs none, and once the window runs there a VNC client that
# connects is told the screen's size.
require python3
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
unset DISPLAY WAYLAND_DISPLAY
QT_QPA_PLATFORM="vnc:size=640x480:port=$port" start_app "$program"
screen=$(python3 - "$port" <<'PYTHON'
# The RFB handshake of version 3.3, up to the server's first message.
import socket, struct, sys, time
deadline = time.monotonic() + 20
while True:
    try:
        connection = socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=10)
        break
    except OSError:
        if time.monotonic() > deadline:
            sys.exit("no VNC server on the port")
        time.sleep(0.05)
def read(count):
    data = b""
    while len(data) < count:
        part = connection.recv(count - len(data))
        if not part:
            sys.exit("the VNC server closed the connection")
        data += part
    return data
if not read(12).startswith(b"RFB 003."):
    sys.exit("not a VNC server")
connection.sendall(b"RFB 003.003\n")
if struct.unpack(">I", read(4))[0] != 1:
    sys.exit("the VNC server asks for authentication")
connection.sendall(b"\x01")
width, height = struct.unpack(">HH", read(4))
print(f"{width}x{height}")
PYTHON
) || fail "QT_QPA_PLATFORM=vnc: $screen $(cat "$HARNESS_TMP/app.err")"
[ "$screen" = 640x480 ] || fail "the VNC screen is $screen, not the 640x480 asked for"
kill -0 "$APP_PID" 2>/dev/null || fail "the program ended: $(cat "$HARNESS_TMP/app.err")"
echo "QT_QPA_PLATFORM=vnc: a VNC screen of $screen"
