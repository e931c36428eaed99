#!/usr/bin/env bash
# Element and attribute names are checked when the program is compiled: a
# name with a character outside [A-Za-z0-9-], or an empty one, does not
# compile, while a good one does (so a failure is the name's, not the
# build's).
# $1: the C++ compiler, $2: the project's source folder.
set -uo pipefail
compiler=$1
source_dir=$2
here=$(dirname "$0")
log=$(mktemp /tmp/zorvandi-name.XXXXXX)
trap 'rm -f "$log"' EXIT

# compile <definition>...: the status of compiling name_source.cpp.
compile() {
  "$compiler" -std=c++20 -fsyntax-only -I"$source_dir" "$@" "$here/name_source.cpp" >"$log" 2>&1
}

status=0
for name in p svg text-anchor viewBox h1; do
  compile -DZORVANDI_NAME="\"$name\"" || {
    echo "FAIL: the good element name '$name' did not compile:" >&2
    cat "$log" >&2
    status=1
  }
done
# Each as the inside of a C string literal: a\"b is the name a"b.
for name in 'on click' 'a\"b' '<x' 'x>' '' 'onclick=alert(1)' 'é'; do
  for macro in ZORVANDI_NAME ZORVANDI_ATTRIBUTE; do
    if compile -D"$macro=\"$name\""; then
      echo "FAIL: the name '$name' compiled ($macro)" >&2
      status=1
    elif ! grep -qF 'html::Name(' "$log"; then
      echo "FAIL: the name '$name' did not compile, but not for its name ($macro):" >&2
      cat "$log" >&2
      status=1
    fi
  done
done
exit $status
