# shellcheck shell=bash
# Checks shared by the tests of report pages; sourced, with fail() defined
# by the test.

# The python3 that has html5lib (Debian python3-html5lib) on standard
# output; nothing when none has it. The system's python3 holds Debian's
# html5lib; a python3 earlier in PATH (a virtual environment) may not.
html5lib_python() {
  local candidate
  for candidate in /usr/bin/python3 python3; do
    if "$candidate" -c 'import html5lib' 2>/dev/null; then
      echo "$candidate"
      return
    fi
  done
}

# The background at the top left corner: the page's light or dark colour.
background() { convert "$1" -format '%[pixel:p{2,2}]' info:; }

# check_screenshot <page> <png> <WIDTHxHEIGHT> <scheme light|dark> <name>:
# the screenshot has the window's size, is not blank and has the scheme's
# background.
check_screenshot() {
  local page=$1 shot=$2 size=$3 scheme=$4 name=$5 width height colours
  [ -s "$shot" ] || { fail "$page: no screenshot ($name)"; return; }
  read -r width height colours <<<"$(identify -format '%w %h %k' "$shot")"
  [ "${width}x$height" = "$size" ] || fail "$page: screenshot of ${width}x$height, not $size ($name)"
  # A blank page has one colour; text, lines and bars give hundreds.
  [ "$colours" -ge 50 ] || fail "$page: the screenshot has only $colours colours ($name)"
  case "$scheme:$(background "$shot")" in
    light:srgb\(255,255,255\) | dark:srgb\(20,24,28\)) ;;
    *) fail "$page: the $name screenshot's background is $(background "$shot")" ;;
  esac
}
