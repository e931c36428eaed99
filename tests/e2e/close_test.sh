#!/usr/bin/env bash
# The close box, Alt+F4 and Close in the window menu close the window; the
# program then ends with exit code 0. $1: the program.
source "$(dirname "$0")/harness.sh"
program=$1
title="硬件速度测试 Zorvandi"

# Whether a pop-up menu (openbox's window menu) is on the screen.
menu_shown() {
  local window
  for window in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
    [[ $(xprop -id "$window" _NET_WM_WINDOW_TYPE 2>/dev/null) == *_NET_WM_WINDOW_TYPE_POPUP_MENU* ]] &&
      return 0
  done
  return 1
}
start_x 1024x768
start_wm

# A click on the close box at the right end of openbox's title bar.
start_app "$program"
wid=$(wait_for_window "$title")
wait_for_active "$wid"
read -r x y w h <<<"$(frame_geometry "$wid")"
xdotool mousemove $((x + w - 10)) $((y + 10)) click 1
wait_for_exit 10
[ "$APP_STATUS" = 0 ] || fail "exit status after the close box: $APP_STATUS"

# Alt+F4.
start_app "$program"
wid=$(wait_for_window "$title")
wait_for_active "$wid"
xdotool key alt+F4
wait_for_exit 10
[ "$APP_STATUS" = 0 ] || fail "exit status after Alt+F4: $APP_STATUS"

# The window menu: Alt+Space opens openbox's menu of the active window; Up
# from its first entry goes round to the last one, Close.
start_app "$program"
wid=$(wait_for_window "$title")
wait_for_active "$wid"
xdotool key alt+space
deadline=$((SECONDS + 5))
until menu_shown; do
  ((SECONDS < deadline)) || fail "Alt+Space showed no window menu"
  sleep 0.02
done
kill -0 "$APP_PID" 2>/dev/null || fail "Alt+Space ended the program"
xdotool key Up Return
wait_for_exit 10
[ "$APP_STATUS" = 0 ] || fail "exit status after Close in the window menu: $APP_STATUS"
