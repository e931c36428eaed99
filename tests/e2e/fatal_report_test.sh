#!/usr/bin/env bash
# Closing the window while the CPU test runs: the window goes at once, the
# round ends, its progress mark finds no output box, and the fatal report
# "错误" stays up until its OK is pressed; the program then ends with exit
# status 255 (exit code -1). The run cut short is kept in the history as an
# interrupted window run without a score, unless the history cannot be
# written or ZORVANDI_NO_HISTORY switches it off, which changes nothing the
# window does. $1: the program.
source "$(dirname "$0")/harness.sh"
require python3
start_x 1024x768
start_wm
start_app "$1"
wid=$(wait_for_window "硬件速度测试 Zorvandi")
wait_for_active "$wid"

# Space on the focused start button starts the CPU test.
edit_box="328x312+112+48"
empty=$(region_hash "$wid" "$edit_box")
xdotool key space
wait_for_region_change "$wid" "$edit_box" "$empty" "the CPU test wrote nothing" 10 >/dev/null

# During the run the disabled start button keeps the focus and its keys get
# no handling: Tab, Esc and Enter do nothing. The window stays responsive: a
# click on cpu测试选择框 unticks it, and once that shows, the keys before it
# have been handled too.
cpu_box="96x24+14+56"
ticked=$(region_hash "$wid" "$cpu_box")
xdotool key Tab Escape Return
xdotool mousemove --window "$wid" 20 68 click 1
wait_for_region_change "$wid" "$cpu_box" "$ticked" "a click during the run was not handled" >/dev/null
[[ $(xwininfo -id "$wid") == *IsViewable* ]] || fail "a key on the disabled start button closed the window"

# Close it through the close box while the test runs.
read -r x y w h <<<"$(frame_geometry "$wid")"
xdotool mousemove $((x + w - 10)) $((y + 10)) click 1
wait_for_window_gone "$wid" 5
box=$(wait_for_window "错误" 10)
# The report stays up until it is dismissed: still there a second later (a
# time to look, not a wait for something).
sleep 1
[[ $(xwininfo -id "$box") == *IsViewable* ]] || fail "the report closed by itself"
kill -0 "$APP_PID" 2>/dev/null || fail "the program ended before its report was dismissed"
screenshot "${ZORVANDI_E2E_REPORT_SHOT:-/tmp/zorvandi-report.png}"
xdotool windowactivate --sync "$box" key Return
wait_for_exit 10
[ "$APP_STATUS" = 255 ] || fail "exit status after the report: $APP_STATUS"

[ "$(history_lines)" = 1 ] || fail "$(history_lines) history lines after a run cut short, not 1"
check_last_history_line 'r["interrupted"] and r["score"] is None and r["signal"] is None' \
  "the run cut short is not kept as an interrupted window run without a score"

# The same close, shorter: Space, the first text, the close box, the report,
# its OK and exit status 255.
close_during_run() {
  local wid box x y w h empty
  start_app "$1"
  wid=$(wait_for_window "硬件速度测试 Zorvandi")
  wait_for_active "$wid"
  empty=$(region_hash "$wid" "$edit_box")
  xdotool key space
  wait_for_region_change "$wid" "$edit_box" "$empty" "the CPU test wrote nothing" 10 >/dev/null
  read -r x y w h <<<"$(frame_geometry "$wid")"
  xdotool mousemove $((x + w - 10)) $((y + 10)) click 1
  wait_for_window_gone "$wid" 5
  box=$(wait_for_window "错误" 10)
  xdotool windowactivate --sync "$box" key Return
  wait_for_exit 10
  [ "$APP_STATUS" = 255 ] || fail "exit status after the report ($2): $APP_STATUS"
}

# A history that cannot be written: the report and the exit status are the
# same, and the lines saved before stay as they were. Root writes into a
# read-only folder all the same, so there the history lies on a read-only
# file system instead.
saved_before=$(cat "$HISTORY_FILE")
if [ "$(id -u)" = 0 ]; then
  XDG_DATA_HOME=/proc/self close_during_run "$1" "a read-only file system"
else
  chmod a-w "$HISTORY_FILE" "$(dirname "$HISTORY_FILE")"
  close_during_run "$1" "a read-only history folder"
  chmod u+w "$HISTORY_FILE" "$(dirname "$HISTORY_FILE")"
fi
[ "$(cat "$HISTORY_FILE")" = "$saved_before" ] || fail "the history changed though it could not be written"

# Switched off: no line.
ZORVANDI_NO_HISTORY=1 close_during_run "$1" "ZORVANDI_NO_HISTORY=1"
[ "$(cat "$HISTORY_FILE")" = "$saved_before" ] || fail "ZORVANDI_NO_HISTORY=1 still wrote a line"
