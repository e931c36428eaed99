#!/usr/bin/env bash
# The sample report pages in a real browser: Debian's Chromium, headless,
# with scripts on and off. Each page loads without a console message, its
# DOM holds the numbers it was given (and the hostile host name as text),
# and its screenshots (light, dark, a phone's width) have the window's size,
# are not blank and follow the colour scheme.
#
# With scripts on, Chromium's own --dump-dom; with scripts off, the DevTools
# protocol (render_page.py), because headless Chromium's --dump-dom and
# --screenshot run a script of their own and give nothing when
# --blink-settings=scriptEnabled=false turns scripts off.
# $1: the sample page program (zorvandi_html_sample_pages).
set -uo pipefail
readonly skip=77
sample_pages=$1
here=$(dirname "$0")

chromium=/usr/bin/chromium
if [ ! -x "$chromium" ]; then
  echo "skipped: $chromium is not installed (Debian: chromium)"
  exit $skip
fi
if ! command -v identify >/dev/null || ! command -v convert >/dev/null; then
  echo "skipped: ImageMagick's identify and convert are not installed (Debian: imagemagick)"
  exit $skip
fi

work=$(mktemp -d /tmp/zorvandi-browser.XXXXXX)
# Each Chromium runs in the foreground under timeout; anything of it still
# running at the end (its profile folder is ours alone) is ended by its id.
cleanup() {
  local pids
  pids=$(pgrep -f -- "--user-data-dir=$work/" || true)
  if [ -n "$pids" ]; then
    # shellcheck disable=SC2086
    kill $pids 2>/dev/null
    sleep 1
    # shellcheck disable=SC2086
    kill -KILL $pids 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT

status=0
fail() {
  echo "FAIL: $*" >&2
  status=1
}

runs=0
# run_chromium <log> <flag>...: one headless Chromium with a profile of its
# own and no network beyond the page; its standard error goes to <log>.
run_chromium() {
  local log=$1
  shift
  runs=$((runs + 1))
  local profile="$work/profile-$runs/"
  mkdir -p "$profile"
  # As root Chromium refuses to start without --no-sandbox.
  local sandbox=()
  [ "$(id -u)" -eq 0 ] && sandbox=(--no-sandbox)
  timeout -k 5 60 "$chromium" --headless "${sandbox[@]}" --disable-gpu --disable-quic \
    --no-first-run --disable-background-networking --disable-component-update --disable-sync \
    --hide-scrollbars --user-data-dir="$profile" --enable-logging=stderr --v=0 "$@" 2>"$log"
}

# Messages of the page's console: Chromium logs them as "...:CONSOLE:<line>]".
console_messages() { grep -F ':CONSOLE' "$1"; }

# The console check can fail: a page that logs an error is caught with
# scripts on, both in Chromium's log and over the DevTools protocol, and
# with scripts off its script does not run.
cat >"$work/control.html" <<'HTML'
<!DOCTYPE html><html lang="en"><head><meta charset="utf-8"><title>control</title></head>
<body><p>control</p><script>console.error("control message")</script></body></html>
HTML
run_chromium "$work/control.log" --dump-dom "file://$work/control.html" >/dev/null
console_messages "$work/control.log" | grep -q 'control message' ||
  fail "a console message of a control page was not seen in Chromium's log"
python3 "$here/render_page.py" "$chromium" "$work/control.html" "$work/control-on" --scripts on ||
  fail "the control page did not render over the DevTools protocol"
grep -q 'control message' "$work/control-on.console" ||
  fail "a console message of a control page was not seen over the DevTools protocol"
python3 "$here/render_page.py" "$chromium" "$work/control.html" "$work/control-off" --scripts off ||
  fail "the control page did not render with scripts off"
grep -q 'control message' "$work/control-off.console" &&
  fail "the control page's script ran with scripts turned off"

mkdir -p "$work/pages"
"$sample_pages" "$work/pages" || { echo "FAIL: the sample pages were not written" >&2; exit 1; }

# What each page's DOM must hold: the numbers given to it, fixed strings.
declare -A expected=(
  [run]='416.7|398.2|431.9|20000|2.320|9.500|&lt;script&gt;alert(1)&lt;/script&gt;|another process took 12 %|▲ 4 longer than'
  [cores]='301.5|322.0|414.2|CPU 11|▲ slow|median of all CPUs'
  [comparison]='412.3|398.8|380.2|417.9|within noise|p = 0.40|can reach is 0.10'
  [history]='2026-03-01 10:00|987.6|after the BIOS update|990 more rows|■ command|● window|▲ disturbed'
  [broken]='3 values were not a finite number|No values to draw.|400.0|12.5'
)

# shellcheck source=tests/html/page_checks.sh
. "$here/page_checks.sh"

# dom_holds <page> <DOM file> <how>: the DOM has the page's numbers and no
# script, NaN or infinity.
dom_holds() {
  local page=$1 dom=$2 how=$3 text wanted
  grep -q '</html>' "$dom" || fail "$page: no whole DOM ($how)"
  grep -qi '<script' "$dom" && fail "$page: the DOM holds a script element ($how)"
  grep -Eqiw 'nan|inf|infinity' "$dom" && fail "$page: the DOM holds NaN or infinity ($how)"
  IFS='|' read -ra wanted <<<"${expected[$page]}"
  for text in "${wanted[@]}"; do
    grep -qF -- "$text" "$dom" || fail "$page: the DOM lacks '$text' ($how)"
  done
}

for page in run cores comparison history broken; do
  url="file://$work/pages/$page.html"
  # Scripts on: Chromium's own --dump-dom, and its log for console messages.
  run_chromium "$work/$page.log" --dump-dom "$url" >"$work/$page-on.dom" ||
    fail "$page: Chromium's --dump-dom failed"
  if console_messages "$work/$page.log"; then fail "$page: console messages (scripts on)"; fi
  dom_holds "$page" "$work/$page-on.dom" "scripts on"

  # Scripts off: light and dark at a desktop's size, light at a phone's.
  python3 "$here/render_page.py" "$chromium" "$work/pages/$page.html" "$work/$page" \
    --scripts off light:1280x900:light dark:1280x900:dark phone:390x844:light ||
    { fail "$page: Chromium did not render the page with scripts off"; continue; }
  if [ -s "$work/$page.console" ]; then
    fail "$page: console messages (scripts off):"
    cat "$work/$page.console" >&2
  fi
  dom_holds "$page" "$work/$page.dom" "scripts off"
  for view in light:1280x900:light dark:1280x900:dark phone:390x844:light; do
    IFS=: read -r name size scheme <<<"$view"
    check_screenshot "$page" "$work/$page-$name.png" "$size" "$scheme" "$name"
  done
done

# Keep the screenshots for a look when asked to.
if [ -n "${ZORVANDI_KEEP_SCREENSHOTS:-}" ]; then
  mkdir -p "$ZORVANDI_KEEP_SCREENSHOTS" && cp "$work"/*.png "$ZORVANDI_KEEP_SCREENSHOTS"/
fi
exit $status
