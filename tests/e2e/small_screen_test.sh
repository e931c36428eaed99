#!/usr/bin/env bash
# On a screen smaller than the window the centred position is negative:
# ((400-553)/2, (300-426)/2) = (-76, -63), truncated toward zero.
# $1: the program.
source "$(dirname "$0")/harness.sh"
start_x 400x300
start_wm
start_app "$1"
wid=$(wait_for_window "硬件速度测试 Zorvandi")
wait_for_active "$wid"
read -r x y w h <<<"$(frame_geometry "$wid")"
echo "outer geometry: ${w}x${h}+${x}+${y}"
[ "$w" -eq 553 ] && [ "$h" -eq 426 ] || fail "outer size ${w}x${h}"
[ "$x" -eq -76 ] && [ "$y" -eq -63 ] || fail "outer position ${x},${y}"
xdotool key Escape
wait_for_exit 10
[ "$APP_STATUS" = 0 ] || fail "exit status: $APP_STATUS"
