#!/usr/bin/env bash
# Shared helpers for the end-to-end tests: a private X server (Xvfb) with the
# openbox window manager, the program under test, real X input through
# xdotool, and a cleanup trap that ends everything the test started.
#
# Usage in a test script:
#   source "$(dirname "$0")/harness.sh"
#   start_x 1024x768          # optional screen size
#   start_wm
#   start_app "$ZORVANDI"     # the program; its pid is in APP_PID
#   wid=$(wait_for_window "硬件速度测试 Zorvandi")
#   ...
#   wait_for_exit 10          # the exit status goes to APP_STATUS
set -uo pipefail

HARNESS_PIDS=()
HARNESS_TMP=$(mktemp -d /tmp/zorvandi-e2e.XXXXXX)
APP_PID=""
APP_START_NS=""
# The window keeps its runs in the history under $XDG_DATA_HOME: a private
# one, so that no test writes to the real home.
export XDG_DATA_HOME="$HARNESS_TMP/data"
HISTORY_FILE="$XDG_DATA_HOME/zorvandi/results.jsonl"
unset ZORVANDI_NO_HISTORY

cleanup() {
  local pid i j
  # Newest first: the program, then the window manager, then the X server. A
  # process that has not ended 5 s after SIGTERM gets SIGKILL, so a hung
  # program fails its test instead of holding it until ctest's timeout.
  for ((i = ${#HARNESS_PIDS[@]} - 1; i >= 0; i--)); do
    pid=${HARNESS_PIDS[i]}
    kill "$pid" 2>/dev/null || continue
    for ((j = 0; j < 50; j++)); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  rm -rf "$HARNESS_TMP"
}
trap cleanup EXIT

# A failure inside a command substitution (wid=$(wait_for_window ...)) ends
# only that subshell; it signals the test's own shell, which then ends too
# instead of going on with an empty result.
trap 'exit 1' USR1

# The exit status by which ctest counts a test as skipped (SKIP_RETURN_CODE in
# CMakeLists.txt): a test that cannot run here says why and ends with it.
SKIP_STATUS=77
skip() {
  echo "SKIP: $*"
  exit "$SKIP_STATUS"
}

# Skips the test unless each of the commands is installed.
require() {
  local command
  for command in "$@"; do
    command -v "$command" >/dev/null || skip "$command is not installed"
  done
}

# The number of lines in the history file (0 when it is not there).
history_lines() {
  if [ -f "$HISTORY_FILE" ]; then wc -l <"$HISTORY_FILE"; else echo 0; fi
}

# Checks the history's last line: valid against the result schema, from the
# window, and as $1 (a Python expression over the record `r`) says; fails
# with $2.
check_last_history_line() {
  local check=$1 what=$2 here line
  here=$(dirname "${BASH_SOURCE[0]}")
  line="$HARNESS_TMP/last-line.json"
  tail -n 1 "$HISTORY_FILE" >"$line"
  local errors
  errors=$(python3 "$here/../cli/validate_result.py" "$here/../../docs/zorvandi-bench.schema.json" \
    "$line") || fail "the history line is not of the result schema: $errors"
  python3 -c 'import json, sys
r = json.load(open(sys.argv[1]))
sys.exit(0 if r.get("source") == "window" and eval(sys.argv[2]) else 1)' "$line" "$check" ||
    fail "$what: $(cat "$line")"
}

fail() {
  echo "FAIL: $*" >&2
  # What the program said, such as a sanitizer's report.
  if [ -s "$HARNESS_TMP/app.err" ]; then
    echo "--- the program's standard error (last 60 lines):" >&2
    tail -n 60 "$HARNESS_TMP/app.err" >&2
  fi
  if [ "$BASHPID" != "$$" ]; then kill -USR1 $$; fi
  exit 1
}

# Starts Xvfb on a free display (Xvfb picks it, -displayfd reports it) and
# exports DISPLAY. $1: the screen size, e.g. 1024x768 (default).
start_x() {
  require Xvfb xdotool xprop xwininfo import
  local size=${1:-1024x768}
  local fifo="$HARNESS_TMP/displayfd"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$fifo" 2>"$HARNESS_TMP/xvfb.log" &
  HARNESS_PIDS+=($!)
  local number
  if ! read -r -t 10 number <"$fifo"; then fail "Xvfb did not start: $(cat "$HARNESS_TMP/xvfb.log")"; fi
  export DISPLAY=":$number"
  unset WAYLAND_DISPLAY
  export QT_QPA_PLATFORM=xcb
  export XDG_RUNTIME_DIR="$HARNESS_TMP/runtime"
  mkdir -m 700 -p "$XDG_RUNTIME_DIR"
}

# Starts openbox and waits until it manages the screen.
start_wm() {
  require openbox
  openbox --sm-disable >"$HARNESS_TMP/openbox.log" 2>&1 &
  HARNESS_PIDS+=($!)
  local i
  for ((i = 0; i < 100; i++)); do
    if [[ $(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null) == *'window id'* ]]; then return 0; fi
    sleep 0.05
  done
  fail "openbox did not start"
}

# Starts the program in the background; its pid goes to APP_PID and the
# monotonic start time (ns) to APP_START_NS. Extra arguments run before it
# (e.g. "prlimit --as=...").
start_app() {
  APP_START_NS=$(date +%s%N)
  "$@" >"$HARNESS_TMP/app.out" 2>"$HARNESS_TMP/app.err" &
  APP_PID=$!
  HARNESS_PIDS+=("$APP_PID")
}

# Prints the id of the visible window named exactly $1 once it is mapped;
# fails after $2 seconds (default 20).
wait_for_window() {
  local name=$1 timeout=${2:-20} wid=""
  local deadline=$((SECONDS + timeout))
  while ((SECONDS < deadline)); do
    wid=$(xdotool search --onlyvisible --name "^${name}\$" 2>/dev/null | head -n 1)
    if [ -n "$wid" ]; then
      echo "$wid"
      return 0
    fi
    sleep 0.02
  done
  fail "no window named '$name' within ${timeout}s"
}

# Waits until the window manager has framed the window $1 (its frame extents
# are published) and made it the active one, so that keys reach it; fails
# after $2 seconds (default 10).
wait_for_active() {
  local wid=$1 timeout=${2:-10}
  local deadline=$((SECONDS + timeout))
  while ((SECONDS < deadline)); do
    if [[ $(xprop -id "$wid" _NET_FRAME_EXTENTS 2>/dev/null) == *=* ]] &&
      [ "$(xdotool getactivewindow 2>/dev/null)" = "$wid" ]; then
      return 0
    fi
    sleep 0.02
  done
  fail "window $wid not framed and active after ${timeout}s"
}

# Waits until the region $2 (WxH+X+Y) of window $1 shows the fingerprint $3
# (region_hash); $4: what is awaited, for the failure; $5: seconds (default 5).
wait_for_region() {
  local wid=$1 region=$2 hash=$3 what=$4 timeout=${5:-5}
  local deadline=$((SECONDS + timeout))
  until [ "$(region_hash "$wid" "$region")" = "$hash" ]; do
    ((SECONDS < deadline)) || fail "$what (not within ${timeout}s)"
    sleep 0.02
  done
}

# Waits until the region $2 of window $1 no longer shows the fingerprint $3
# and prints the new one; $4: what is awaited; $5: seconds (default 5).
wait_for_region_change() {
  local wid=$1 region=$2 old=$3 what=$4 timeout=${5:-5}
  local deadline=$((SECONDS + timeout)) now
  while now=$(region_hash "$wid" "$region") && [ "$now" = "$old" ]; do
    ((SECONDS < deadline)) || fail "$what (not within ${timeout}s)"
    sleep 0.02
  done
  echo "$now"
}

# Waits until the window $1 is gone (unmapped or destroyed); fails after $2 s.
wait_for_window_gone() {
  local wid=$1 timeout=${2:-10}
  local deadline=$((SECONDS + timeout))
  while ((SECONDS < deadline)); do
    if [[ $(xwininfo -id "$wid" 2>/dev/null) != *IsViewable* ]]; then return 0; fi
    sleep 0.02
  done
  fail "window $wid still shown after ${timeout}s"
}

# Waits until the program has ended and puts its exit status into
# APP_STATUS, or "timeout" after $1 seconds (default 10). Call it directly,
# not in $(...): only this shell can collect the status of its child.
APP_STATUS=""
wait_for_exit() {
  local timeout=${1:-10}
  local deadline=$((SECONDS + timeout))
  APP_STATUS=timeout
  while ((SECONDS < deadline)); do
    if ! kill -0 "$APP_PID" 2>/dev/null; then
      wait "$APP_PID"
      APP_STATUS=$?
      return 0
    fi
    sleep 0.05
  done
}

# The outer geometry of a managed window, frame included: "x y width height".
frame_geometry() {
  local wid=$1
  local extents
  extents=$(xprop -id "$wid" _NET_FRAME_EXTENTS | sed -n 's/.*= //p' | tr -d ',')
  local left right top bottom
  read -r left right top bottom <<<"${extents:-0 0 0 0}"
  local info x y w h
  info=$(xwininfo -id "$wid")
  x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
  y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
  w=$(sed -n 's/.*Width: *//p' <<<"$info")
  h=$(sed -n 's/.*Height: *//p' <<<"$info")
  echo "$((x - left)) $((y - top)) $((w + left + right)) $((h + top + bottom))"
}

# Saves the whole screen as a PNG: $1 the file.
screenshot() {
  import -window root "$1"
}

# Saves the client area of window $1 as a PNG: $2 the file.
window_shot() {
  import -window "$1" "$2"
}

# Prints a fingerprint of a region of window $1: $2 the geometry WxH+X+Y,
# relative to the client area.
region_hash() {
  import -window "$1" -crop "$2" +repage rgb:- 2>/dev/null | md5sum | cut -d' ' -f1
}

# Milliseconds since start_app.
ms_since_start() {
  echo $((($(date +%s%N) - APP_START_NS) / 1000000))
}

# Starts weston on its headless backend with the pixman renderer, so that
# screenshots show what a user would see, and exports WAYLAND_DISPLAY. With
# "--xwayland" it also serves X clients through Xwayland and exports DISPLAY;
# otherwise DISPLAY is unset. --debug lets weston-screenshooter take
# screenshots; the protocol scope logs every request of the clients to
# $HARNESS_TMP/weston.log. $2: the output size, e.g. 1024x768 (default).
# $1: "--xwayland", "--x11" or nothing.
# With "--x11" instead of "--xwayland", weston runs in a window of the X
# server that start_x started, whose keyboard and pointer (xdotool on
# $WESTON_X_DISPLAY) then reach the Wayland clients; the headless backend
# has none.
start_weston() {
  local mode=${1:-} size=${2:-1024x768}
  require weston weston-screenshooter
  if [ "$mode" = --xwayland ]; then require Xwayland; fi
  local backend=(--backend=headless-backend.so --use-pixman)
  WESTON_X_DISPLAY=""
  if [ "$mode" = --x11 ]; then
    backend=(--backend=x11-backend.so --use-pixman)
    WESTON_X_DISPLAY=$DISPLAY
  fi
  export XDG_RUNTIME_DIR="$HARNESS_TMP/runtime"
  mkdir -m 700 -p "$XDG_RUNTIME_DIR"
  unset DISPLAY QT_QPA_PLATFORM
  # As a Wayland session sets it; Qt then picks Wayland by itself.
  export XDG_SESSION_TYPE=wayland
  local socket="zorvandi-e2e-$$"
  local options=("${backend[@]}" --width="${size%x*}" --height="${size#*x}"
                 --socket="$socket" --no-config --idle-time=0 --debug --logger-scopes=log,proto
                 --log="$HARNESS_TMP/weston.log")
  if [ "$mode" = --xwayland ]; then
    # Xwayland puts its socket where every X server does.
    [ -d /tmp/.X11-unix ] || install -d -m 1777 /tmp/.X11-unix
    options+=(--xwayland)
  fi
  DISPLAY=$WESTON_X_DISPLAY weston "${options[@]}" >"$HARNESS_TMP/weston.out" 2>&1 &
  HARNESS_PIDS+=($!)
  local i
  for ((i = 0; i < 200; i++)); do
    if [ -S "$XDG_RUNTIME_DIR/$socket" ] && grep -q "desktop-shell" "$HARNESS_TMP/weston.log" 2>/dev/null; then
      break
    fi
    sleep 0.05
  done
  [ -S "$XDG_RUNTIME_DIR/$socket" ] || fail "weston did not start: $(tail -n 5 "$HARNESS_TMP/weston.log")"
  export WAYLAND_DISPLAY="$socket"
  if [ "$mode" = --xwayland ]; then
    local number=""
    for ((i = 0; i < 200; i++)); do
      number=$(sed -n 's/.*xserver listening on display :\([0-9]*\).*/\1/p' "$HARNESS_TMP/weston.log")
      [ -n "$number" ] && break
      sleep 0.05
    done
    [ -n "$number" ] || fail "weston did not start Xwayland: $(tail -n 5 "$HARNESS_TMP/weston.log")"
    export DISPLAY=":$number"
  fi
}

# Saves what weston shows as a PNG: $1 the file.
weston_shot() {
  local folder="$HARNESS_TMP/shots"
  mkdir -p "$folder"
  rm -f "$folder"/*.png
  (cd "$folder" && weston-screenshooter) || fail "weston-screenshooter failed"
  mv "$(ls "$folder"/*.png | head -n 1)" "$1"
}
