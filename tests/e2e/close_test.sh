#!/usr/bin/env bash
# The close box, Alt+F4 and Close in the window menu close the window; the
# program then ends with exit code 0. $1: the program.
source "$(dirname "$0")/harness.sh"
program=$1
title="硬件速度测试 Zorvandi"
start_x 1024x768
start_wm

# A click on the close box at the right end of openbox's title bar.
start_app "$program"
wid=$(wait_for_window "$title")
sleep 0.3
read -r x y w h <<<"$(frame_geometry "$wid")"
xdotool mousemove $((x + w - 10)) $((y + 10)) click 1
wait_for_exit 10
[ "$APP_STATUS" = 0 ] || fail "exit status after the close box: $APP_STATUS"

# Alt+F4.
start_app "$program"
wid=$(wait_for_window "$title")
sleep 0.3
xdotool key alt+F4
wait_for_exit 10
[ "$APP_STATUS" = 0 ] || fail "exit status after Alt+F4: $APP_STATUS"

# The window menu: Alt+Space opens openbox's menu of the active window; Up
# from its first entry goes round to the last one, Close.
start_app "$program"
wid=$(wait_for_window "$title")
sleep 0.3
xdotool key alt+space
sleep 0.5
kill -0 "$APP_PID" 2>/dev/null || fail "Alt+Space ended the program"
xdotool key Up
sleep 0.1
xdotool key Return
wait_for_exit 10
[ "$APP_STATUS" = 0 ] || fail "exit status after Close in the window menu: $APP_STATUS"
echo "PASS"
