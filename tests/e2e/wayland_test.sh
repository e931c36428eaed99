#!/usr/bin/env bash
# MainWindow in a Wayland session (weston, headless). Where Xwayland stands
# beside Wayland the program picks X: an X window of fixed size with a close
# box only, which Esc closes with exit code 0. Where only Wayland is there,
# the window opens through Qt's Wayland platform at its outer size, of fixed
# size, and stays open; given a keyboard (weston on its X11 backend), Esc
# closes it with exit code 0. Screenshots of the first two go to
# $ZORVANDI_E2E_SHOT_DIR (default /tmp). $1: the program.
source "$(dirname "$0")/harness.sh"
program=$1
title="硬件速度测试 Zorvandi"
shots=${ZORVANDI_E2E_SHOT_DIR:-/tmp}

# The requests of the program's last xdg_toplevel and xdg_surface, from
# weston's protocol log: "$1(" with its last arguments.
last_request() {
  grep -o "rq xdg_[a-z]*@[0-9]*\.$1([^)]*)" "$HARNESS_TMP/weston.log" | tail -n 1 | sed 's/.*(\(.*\))/\1/'
}

echo "== Wayland with Xwayland"
start_weston --xwayland
echo "WAYLAND_DISPLAY=$WAYLAND_DISPLAY DISPLAY=$DISPLAY"
start_app "$program"
# Found through X, so the program took the X platform.
wid=$(wait_for_window "$title" 20)
echo "X window $wid shown $(ms_since_start) ms after the program started"
# weston's frame is drawn outside the X window and not published to X
# clients (no _NET_FRAME_EXTENTS), so the client area is the whole stored
# size, once weston has taken the window's size.
deadline=$((SECONDS + 10))
while true; do
  info=$(xwininfo -id "$wid")
  w=$(sed -n 's/.*Width: *//p' <<<"$info")
  h=$(sed -n 's/.*Height: *//p' <<<"$info")
  [ "$w" -eq 553 ] && [ "$h" -eq 426 ] && break
  ((SECONDS < deadline)) || fail "client size ${w}x${h}"
  sleep 0.02
done
echo "client size ${w}x${h}"
hints=$(xprop -id "$wid" WM_NORMAL_HINTS)
min=$(sed -n 's/.*minimum size: \([0-9]* by [0-9]*\).*/\1/p' <<<"$hints")
max=$(sed -n 's/.*maximum size: \([0-9]* by [0-9]*\).*/\1/p' <<<"$hints")
[ "$min" = "553 by 426" ] && [ "$max" = "553 by 426" ] || fail "not of fixed size: $hints"
# _MOTIF_WM_HINTS: flags, functions, decorations; neither minimise (8) nor
# maximise (16) among the functions.
functions=$(xprop -id "$wid" _MOTIF_WM_HINTS | sed -n 's/.*= [^,]*, \([^,]*\),.*/\1/p')
[ -n "$functions" ] && (((functions & 24) == 0)) || fail "minimise or maximise asked for: $functions"
[[ $(xprop -id "$wid" WM_PROTOCOLS) == *WM_DELETE_WINDOW* ]] || fail "no close protocol"
weston_shot "$shots/zorvandi-weston-xwayland.png"
echo "screenshot: $shots/zorvandi-weston-xwayland.png"
# Sent to the window itself: Xwayland delivers no XTEST input while the
# compositor has no keyboard. xdotool's key release may find the window gone.
xdotool key --window "$wid" Escape 2>/dev/null
wait_for_exit 10
[ "$APP_STATUS" = 0 ] || fail "exit status after Esc under Xwayland: $APP_STATUS"
echo "Esc: exit status 0"

# The user's choice of platform wins over X: a Wayland window, no X window.
# Waits until the program has titled its xdg_toplevel.
wait_for_wayland_window() {
  local deadline=$((SECONDS + 20))
  until grep -q "rq xdg_toplevel@[0-9]*\.set_title(\"$title\")" "$HARNESS_TMP/weston.log"; do
    ((SECONDS < deadline)) || fail "no Wayland window titled $title: $(cat "$HARNESS_TMP/app.err")"
    kill -0 "$APP_PID" 2>/dev/null || fail "the program ended: $(cat "$HARNESS_TMP/app.err")"
    sleep 0.05
  done
}
QT_QPA_PLATFORM=wayland start_app "$program"
wait_for_wayland_window
[ -z "$(xdotool search --name "^${title}\$" 2>/dev/null)" ] || fail "QT_QPA_PLATFORM=wayland gave an X window"
echo "QT_QPA_PLATFORM=wayland beside X: a Wayland window"
cleanup
HARNESS_PIDS=()
HARNESS_TMP=$(mktemp -d /tmp/zorvandi-e2e.XXXXXX)

echo "== Wayland alone"
start_weston
echo "WAYLAND_DISPLAY=$WAYLAND_DISPLAY DISPLAY=${DISPLAY:-(unset)}"
start_app "$program"
wait_for_wayland_window
echo "Wayland window shown $(ms_since_start) ms after the program started"
# The window geometry, Qt's own frame included, is the stored outer size;
# the compositor is told the same smallest and largest size, so it cannot be
# resized.
deadline=$((SECONDS + 10))
until [ "$(last_request set_window_geometry)" = "0, 0, 553, 426" ]; do
  kill -0 "$APP_PID" 2>/dev/null || fail "the window did not stay open: $(cat "$HARNESS_TMP/app.err")"
  ((SECONDS < deadline)) || break
  sleep 0.05
done
geometry=$(last_request set_window_geometry)
min=$(last_request set_min_size)
max=$(last_request set_max_size)
echo "window geometry ($geometry), min ($min), max ($max)"
[ "$geometry" = "0, 0, 553, 426" ] || fail "window geometry $geometry"
[ -n "$min" ] && [ "$min" = "$max" ] && [ "$min" != "0, 0" ] || fail "not of fixed size: min $min, max $max"
weston_shot "$shots/zorvandi-weston-wayland.png"
echo "screenshot: $shots/zorvandi-weston-wayland.png"
kill -0 "$APP_PID" 2>/dev/null || fail "the window closed by itself"
cleanup
HARNESS_PIDS=()
HARNESS_TMP=$(mktemp -d /tmp/zorvandi-e2e.XXXXXX)

echo "== Wayland alone, with a keyboard"
# weston in a window of an X server lends the Wayland clients that server's
# keyboard: Esc then closes the window and the program ends with exit code 0.
start_x 1280x1024
start_weston --x11
# The X keyboard goes to weston's window, whatever the pointer does, before
# the program starts; weston then gives it to the window it activates, ours.
weston_window=$(DISPLAY=$WESTON_X_DISPLAY xwininfo -root -tree | awk '/"Weston Compositor/ {print $1; exit}')
[ -n "$weston_window" ] || fail "no X window of weston"
DISPLAY=$WESTON_X_DISPLAY xdotool windowfocus --sync "$weston_window" || fail "could not focus weston"
start_app "$program"
wait_for_wayland_window
client=$(grep -o "client 0x[0-9a-f]* rq xdg_toplevel@[0-9]*\.set_title(\"$title\")" \
  "$HARNESS_TMP/weston.log" | head -n 1 | cut -d' ' -f2)
# Wait until the window holds the keyboard (its last keyboard event an enter).
keyboard_held() {
  grep -oE "client $client ev wl_keyboard@[0-9]+\.(enter|leave)" "$HARNESS_TMP/weston.log" |
    tail -n 1 | grep -q enter
}
deadline=$((SECONDS + 10))
until keyboard_held; do
  ((SECONDS < deadline)) || fail "the window did not get the keyboard"
  sleep 0.05
done
# Still held a moment later (a time to look, not a wait for something).
sleep 0.5
keyboard_held || fail "the window lost the keyboard"
DISPLAY=$WESTON_X_DISPLAY xdotool key Escape
wait_for_exit 10
[ "$APP_STATUS" = 0 ] || fail "exit status after Esc under Wayland: $APP_STATUS
$(grep -E "wl_keyboard|xdg_toplevel@[0-9]*\.(configure|close)|xdg_surface@[0-9]*\.configure" "$HARNESS_TMP/weston.log" | tail -n 20)"
echo "Esc: exit status 0"
