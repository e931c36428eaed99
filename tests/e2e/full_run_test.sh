#!/usr/bin/env bash
# A whole one-minute CPU test as a user runs it: Space right after start,
# typing into the output box and toggling the CPU box while the test runs,
# then copying the box's text (select all, copy, read the clipboard) to check
# the start line, the marks and the result line. Esc then ends the program
# with exit code 0. The run then stands in the history as one new line: a
# window run of the schema, with the rounds and the score the window showed.
# Prints the program's resident memory before and during the run.
# $1: the program.
source "$(dirname "$0")/harness.sh"
require python3
start_x 1024x768
start_wm
start_app "$1"
wid=$(wait_for_window "硬件速度测试 Zorvandi")
wait_for_active "$wid"

rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$APP_PID/status"; }
idle_rss=$(rss_kb)

# Screen coordinates of a point in the client area.
read -r cx cy <<<"$(xwininfo -id "$wid" | sed -n 's/.*Absolute upper-left [XY]: *//p' | xargs)"
click_at() { xdotool mousemove $((cx + $1)) $((cy + $2)) click 1; }

# Space on the focused start button starts the test.
edit_box="328x312+112+48"
empty=$(region_hash "$wid" "$edit_box")
xdotool key space
started=$SECONDS
wait_for_region_change "$wid" "$edit_box" "$empty" "the CPU test wrote nothing" 10 >/dev/null

# While the test runs: type into the output box (a click low in the box puts
# the caret at the end of its text), then untick and tick the CPU box.
click_at 270 330
xdotool type --delay 30 "xyz"
cpu_box="96x24+14+56"
ticked=$(region_hash "$wid" "$cpu_box")
click_at 24 68
wait_for_region_change "$wid" "$cpu_box" "$ticked" "the CPU box did not untick during the run" >/dev/null
click_at 24 68
wait_for_region "$wid" "$cpu_box" "$ticked" "the CPU box did not tick again during the run"

# Memory while the rounds run, until the run has ended: the start button,
# disabled while the rounds run, then looks enabled again.
button="56x24+464+48"
disabled=$(region_hash "$wid" "$button")
peak_rss=0
first_rss=""
last_rss=""
deadline=$((started + 100))
while [ "$(region_hash "$wid" "$button")" = "$disabled" ]; do
  ((SECONDS < deadline)) || fail "the start button was not enabled again within 100 s"
  last_rss=$(rss_kb)
  [ -n "$first_rss" ] || first_rss=$last_rss
  ((last_rss > peak_rss)) && peak_rss=$last_rss
  sleep 1
done
echo "resident memory: idle ${idle_rss} kB, first in run ${first_rss} kB, last in run ${last_rss} kB, peak ${peak_rss} kB"

# After the minute: copy the whole box as a user would, until the result line
# is there.
text=""
deadline=$((SECONDS + 40))
while ((SECONDS < deadline)); do
  click_at 270 330
  xdotool key ctrl+a ctrl+c
  sleep 0.3
  text=$(xclip -o -selection clipboard 2>/dev/null; echo x)
  text=${text%x}
  grep -q 'G$' <<<"$text" && break
  sleep 1
done

start_line="单核测试中，需要一分钟..."
head_line=$(head -n 1 <<<"$text")
[ "$head_line" = "$start_line" ] || fail "start line: '$head_line'"
# Each append goes to the very end, so the typed characters stand among the
# marks, in the order typed; everything else of the second line is marks.
marks_line=$(sed -n 2p <<<"$text")
[ "${marks_line//|/}" = "xyz" ] || fail "the line of marks holds more than marks and the typing: '$marks_line'"
marks=${marks_line//[xyz]/}
[ "$(sed -n 3p <<<"$text")" = "" ] || fail "no empty line before the result"
result=$(sed -n 4p <<<"$text")
[ "$(sed -n '5,$p' <<<"$text")" = "" ] || fail "more lines than expected: $(printf '%q' "$text")"
pattern='^单核测试完成:  cpu得分:([0-9.]+)分， 相当于 奔腾E ([0-9.]+)G$'
[[ "$result" =~ $pattern ]] || fail "result line: '$result'"
score=${BASH_REMATCH[1]}
[ "${BASH_REMATCH[2]}" = "$score" ] || fail "two different score texts: '$result'"
rounds=${#marks}
expected=$(awk -v m="$rounds" 'BEGIN { printf "%.4f", (m - 0.99) / 100 }')
[ "$score" = "$expected" ] || fail "score $score for $rounds rounds, expected $expected"
echo "rounds: $rounds, score: $score"

# The button is enabled again and the focus is in the box: Esc ends the program.
xdotool key Escape
wait_for_window_gone "$wid" 5
wait_for_exit 10
[ "$APP_STATUS" = 0 ] || fail "exit status after Esc: $APP_STATUS"

[ "$(history_lines)" = 1 ] || fail "$(history_lines) history lines after one run, not 1"
check_last_history_line "r['score_text'] == '$score' and r['rounds'] == $rounds and not r['interrupted']" \
  "the history line does not hold the run the window showed"
check_last_history_line "r['host']['name'] == '$(hostname)' and r['started_at'] is not None" \
  "the history line does not say where and when the window's run was made"
