#!/usr/bin/env bash
# MainWindow under a real X server and window manager: title, outer size with
# the frame, centring, window manager hints, focus at start and the keys that
# move it, and Esc ending the program with exit code 0.
# $1: the program.
source "$(dirname "$0")/harness.sh"
program=$1
title="硬件速度测试 Zorvandi"

require xclip
start_x 1024x768
start_wm
start_app "$program"
wid=$(wait_for_window "$title")
echo "window shown $(ms_since_start) ms after the program started"
wait_for_active "$wid"  # the frame extents arrive after the window is mapped

[ "$(xdotool getwindowname "$wid")" = "$title" ] || fail "title: $(xdotool getwindowname "$wid")"

# Outer size 553 x 426 with the frame, centred: ((1024-553)/2, (768-426)/2).
read -r x y w h <<<"$(frame_geometry "$wid")"
echo "outer geometry: ${w}x${h}+${x}+${y}"
[ "$w" -eq 553 ] && [ "$h" -eq 426 ] || fail "outer size ${w}x${h}"
[ "$x" -eq 235 ] && [ "$y" -eq 171 ] || fail "outer position ${x},${y}"

# Fixed size, no maximise or minimise asked for, a close box, an icon, and a
# normal window (so it is shown in the taskbar).
hints=$(xprop -id "$wid" WM_NORMAL_HINTS)
min=$(sed -n 's/.*minimum size: \([0-9]* by [0-9]*\).*/\1/p' <<<"$hints")
max=$(sed -n 's/.*maximum size: \([0-9]* by [0-9]*\).*/\1/p' <<<"$hints")
[ -n "$min" ] && [ "$min" = "$max" ] || fail "not of fixed size: $hints"
actions=$(xprop -id "$wid" _NET_WM_ALLOWED_ACTIONS)
grep -q _NET_WM_ACTION_CLOSE <<<"$actions" || fail "no close action: $actions"
if grep -qE '_NET_WM_ACTION_(RESIZE|MAXIMIZE)' <<<"$actions"; then fail "resizable: $actions"; fi
# _MOTIF_WM_HINTS: flags, functions, decorations; functions without
# minimise (8) and maximise (16).
functions=$(xprop -id "$wid" _MOTIF_WM_HINTS | sed -n 's/.*= [^,]*, \([^,]*\),.*/\1/p')
(((functions & 24) == 0)) || fail "minimise or maximise asked for: $functions"
[[ $(xprop -id "$wid" _NET_WM_ICON) == *'Icon ('* ]] || fail "no icon"
[[ $(xprop -id "$wid" _NET_WM_WINDOW_TYPE) == *_NET_WM_WINDOW_TYPE_NORMAL* ]] || fail "not a normal window"
[[ $(xprop -id "$wid" _NET_WM_STATE) == *SKIP_TASKBAR* ]] && fail "not in the taskbar"

screenshot "${ZORVANDI_E2E_SHOT:-/tmp/zorvandi-window.png}"

# Focus starts on 按钮1: Enter does nothing there (no default button).
# The program handles keys in order, so once the Tab after it has moved the
# focus to cpu测试选择框 (the box shows its focus), Enter is past.
cpu_box="96x24+14+56"
edit_box="328x312+112+48"
unfocused=$(region_hash "$wid" "$cpu_box")
empty=$(region_hash "$wid" "$edit_box")
xdotool key Return Tab
ticked=$(wait_for_region_change "$wid" "$cpu_box" "$unfocused" "Tab did not move the focus to the cpu box")
# Enter neither started the test (the output box is still empty) nor closed
# the window.
[ "$(region_hash "$wid" "$edit_box")" = "$empty" ] || fail "Enter started the CPU test"
[[ $(xwininfo -id "$wid") == *IsViewable* ]] || fail "Enter closed the window"

# Space toggles the box.
xdotool key space
wait_for_region_change "$wid" "$cpu_box" "$ticked" "Space did not toggle the cpu box" >/dev/null
xdotool key space
wait_for_region "$wid" "$cpu_box" "$ticked" "Space did not tick the cpu box again"
# The window has painted by now. Its pixels go to the X server over the
# connection, not through an image shared with it: with the shared image
# every paint of a mark waits for the server, which cost the CPU test about a
# tenth of its rounds.
if grep -q '/memfd:\|SYSV' "/proc/$APP_PID/maps"; then
  fail "the window draws through a shared-memory image: $(grep '/memfd:\|SYSV' "/proc/$APP_PID/maps")"
fi

# The next Tab goes to 编辑框1, which takes text; Tab leaves it again (for
# 按钮1), so "x" typed then does not reach it. Once the next Tab has put the
# focus on cpu测试选择框 again, "x" is past; the box's whole text, copied as
# a user would (click, select all, copy), is what was typed into it.
xdotool key Tab
xdotool type "Zorvandi"
wait_for_region_change "$wid" "$edit_box" "$empty" "typing after two Tabs did not reach the edit box" >/dev/null
xdotool key Tab
xdotool type "x"
xdotool key Tab
wait_for_region_change "$wid" "$cpu_box" "$unfocused" "Tab did not go round to the cpu box" >/dev/null
xdotool mousemove --window "$wid" 270 330 click 1 key ctrl+a ctrl+c
text=""
deadline=$((SECONDS + 5))
until text=$(xclip -o -selection clipboard 2>/dev/null) && [ -n "$text" ]; do
  ((SECONDS < deadline)) || fail "nothing copied from the edit box"
  sleep 0.05
done
[ "$text" = "Zorvandi" ] || fail "the edit box holds '$text', not what was typed into it"

# Esc closes the window and the program ends with exit code 0.
xdotool key Escape
wait_for_exit 10
[ "$APP_STATUS" = 0 ] || fail "exit status after Esc: $APP_STATUS"
