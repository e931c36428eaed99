#!/usr/bin/env bash
# MainWindow at QT_SCALE_FACTOR=2 under X and openbox: every size doubles, the
# outer size with the frame is 1106 x 852 device pixels as closely as whole
# logical pixels allow, the window is centred and of fixed size, and no text
# is cut off at the edge of its control. $1: the program.
source "$(dirname "$0")/harness.sh"
program=$1
title="硬件速度测试 Zorvandi"

start_x 1600x1200
start_wm
QT_SCALE_FACTOR=2 start_app "$program"
wid=$(wait_for_window "$title")
wait_for_active "$wid"  # the frame extents arrive after the window is mapped

read -r x y w h <<<"$(frame_geometry "$wid")"
extents=$(xprop -id "$wid" _NET_FRAME_EXTENTS | sed -n 's/.*= //p')
echo "outer geometry at scale 2: ${w}x${h}+${x}+${y} (frame extents $extents)"
# The client area is a whole number of logical pixels, so an even number of
# device pixels, while the frame is what the window manager draws (openbox:
# 1 + 1 wide, 20 + 1 high): the outer size can be off by up to one logical
# pixel, two device pixels.
((w >= 1104 && w <= 1108 && h >= 850 && h <= 854)) || fail "outer size ${w}x${h}, not about 1106x852"
((x >= (1600 - 1106) / 2 - 2 && x <= (1600 - 1106) / 2 + 2)) || fail "not centred: x $x"
((y >= (1200 - 852) / 2 - 2 && y <= (1200 - 852) / 2 + 2)) || fail "not centred: y $y"
hints=$(xprop -id "$wid" WM_NORMAL_HINTS)
min=$(sed -n 's/.*minimum size: \([0-9]* by [0-9]*\).*/\1/p' <<<"$hints")
max=$(sed -n 's/.*maximum size: \([0-9]* by [0-9]*\).*/\1/p' <<<"$hints")
[ -n "$min" ] && [ "$min" = "$max" ] || fail "not of fixed size: $hints"

shot="$HARNESS_TMP/client.png"
window_shot "$wid" "$shot"
read -r cw ch <<<"$(identify -format '%w %h' "$shot")"
echo "client area ${cw}x${ch} device pixels"
# The controls reach to x 520 (the button) and y 360 (the output box) in
# logical pixels.
((cw >= 1040 && ch >= 720)) || fail "the client area ${cw}x${ch} cuts controls off"

# Text that is cut off reaches the edge of its control. Each region is a
# control's place at scale 2 (the button's inside its bevel, the disk box up
# to where the output box covers it); the ink in it must keep clear of its
# right, top and bottom edges.
regions=(
  "标签1 320x48+368+32"
  "cpu测试选择框 192x48+28+112"
  "硬盘测试选择框 198x48+26+186"
  "按钮1 104x40+932+100"
)
for entry in "${regions[@]}"; do
  read -r name region <<<"$entry"
  rw=${region%%x*}
  rest=${region#*x}
  rh=${rest%%+*}
  read -r iw ih ix iy <<<"$(convert "$shot" -crop "$region" +repage -fuzz 20% -trim \
    -format '%w %h %X %Y' info:)"
  ix=${ix#+}
  iy=${iy#+}
  echo "$name: ink ${iw}x${ih} at ${ix},${iy} in ${rw}x${rh}"
  ((iw > 10 && ih > 10)) || fail "$name shows no text"
  ((ix + iw < rw && iy > 0 && iy + ih < rh)) || fail "$name: the text is cut off"
done

xdotool key Escape
wait_for_exit 10
[ "$APP_STATUS" = 0 ] || fail "exit status after Esc: $APP_STATUS"
