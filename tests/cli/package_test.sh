#!/usr/bin/env bash
# Builds the Debian package from a finished build folder and checks it: its
# files, its dependencies, lintian, its AppStream metadata, that two builds
# give the same bytes, and that the programs unpacked from it run.
# Usage: package_test.sh <build folder> <cpack> <source folder>
set -uo pipefail

build_dir=$1
cpack=$2
source_dir=$3
work=$(mktemp -d /tmp/zorvandi-package-XXXXXX)
window_pid=
xvfb_pid=
cleanup() {
  if [ -n "$window_pid" ]; then kill "$window_pid" 2>/dev/null; fi
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The package build takes every time stamp from the last commit by itself
# (or, outside a git checkout, from the last changelog entry); the caller
# need not know the rule, so the test does not set SOURCE_DATE_EPOCH.
unset SOURCE_DATE_EPOCH
if ! expected_epoch=$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null); then
  expected_epoch=$(dpkg-parsechangelog -l "$source_dir/packaging/changelog" -STimestamp)
fi
echo "last commit: $expected_epoch ($(date -u -d "@$expected_epoch" +%FT%TZ))"

# $1: the output folder.
build_package() {
  if ! "$cpack" --config "$build_dir/CPackConfig.cmake" -G DEB -B "$1" >"$1.log" 2>&1; then
    cat "$1.log"
    echo "FAIL: cpack did not build the package"
    exit 1
  fi
}

echo "== cpack"
build_package "$work/out"
deb=$(ls "$work"/out/*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || { echo "FAIL: no .deb in $work/out"; exit 1; }
echo "package: $(basename "$deb")"

echo "== reproducible"
# A second build a second later installs every file anew, with new
# modification times; the package must not show it.
sleep 1.1
build_package "$work/again"
again="$work/again/$(basename "$deb")"
if cmp "$deb" "$again"; then
  echo "two builds gave the same $(stat -c %s "$deb") bytes"
else
  diff <(dpkg-deb -c "$deb") <(dpkg-deb -c "$again") | head -n 20
  fail "two builds of the package differ"
fi
# Every file is dated by the last commit.
dates=$(dpkg-deb --fsys-tarfile "$deb" | tar -tv --full-time --utc | awk '{print $4 "T" $5}' | sort -u)
[ "$dates" = "$(date -u -d "@$expected_epoch" +%F)T$(date -u -d "@$expected_epoch" +%T)" ] ||
  fail "the files are not dated by the last commit: $dates"
# The data archive lists its files in name order.
dpkg-deb -c "$deb" | awk '{print $6}' >"$work/listed"
LC_ALL=C sort -c "$work/listed" || fail "the data archive is not sorted by name"

echo "== lintian"
# No error and no warning; informational tags are shown for a reviewer.
lintian --info --display-info --fail-on error,warning "$deb" 2>&1 | grep -v 'running with root privileges' |
  tee "$work/lintian.txt"
lintian_status=${PIPESTATUS[0]}
[ "$lintian_status" -eq 0 ] || fail "lintian reports errors or warnings (status $lintian_status)"
[ -s "$work/lintian.txt" ] || echo "lintian: no tags, informational ones included"
grep -qE '^[EW]: ' "$work/lintian.txt" && fail "lintian: $(grep -E '^[EW]: ' "$work/lintian.txt")"

echo "== contents"
dpkg-deb -c "$deb" | awk '{print $6}' >"$work/contents"
for path in ./usr/bin/zorvandi ./usr/bin/zorvandi-bench \
    ./usr/share/applications/zorvandi.desktop \
    ./usr/share/icons/hicolor/64x64/apps/zorvandi.png \
    ./usr/share/metainfo/zorvandi.metainfo.xml \
    ./usr/share/man/man1/zorvandi.1.gz ./usr/share/man/man1/zorvandi-bench.1.gz \
    ./usr/share/doc/zorvandi/changelog.gz ./usr/share/doc/zorvandi/copyright \
    ./usr/share/doc/zorvandi/zorvandi-bench.schema.json \
    ./usr/share/doc/zorvandi/zorvandi-bench-fleet.schema.json \
    ./usr/share/doc/zorvandi/examples/zorvandi-fleet.sbatch \
    ./usr/share/doc/zorvandi/examples/zorvandi-fleet-summary.sbatch \
    ./usr/share/doc/zorvandi/examples/zorvandi-fleet-submit \
    ./usr/bin/zorvandi-server ./usr/share/man/man1/zorvandi-server.1.gz \
    ./usr/share/doc/zorvandi/zorvandi-server-api.schema.json \
    ./usr/share/doc/zorvandi/server/zorvandi-server.service \
    ./usr/share/doc/zorvandi/server/zorvandi-server.nginx; do
  grep -qxF "$path" "$work/contents" && echo "has $path" || fail "the package lacks $path"
done

echo "== licence"
# The copyright file carries the licence of LICENSE, in Debian's format: each
# line indented by one space, an empty line written as " .".
copyright="$work/copyright"
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/zorvandi/copyright >"$copyright"
licence_text=$(sed -n '/^Permission is hereby granted/,$p' "$source_dir/LICENSE")
packaged_text=$(sed -n '/^ Permission is hereby granted/,$p' "$copyright" | sed 's/^ //; s/^\.$//')
[ -n "$licence_text" ] && [ "$packaged_text" = "$licence_text" ] ||
  fail "the packaged licence differs from LICENSE: $(diff <(echo "$licence_text") <(echo "$packaged_text"))"
holder=$(sed -n 's/^Copyright (c) //p' "$source_dir/LICENSE")
grep -qxF "Copyright: $holder" "$copyright" || fail "the copyright file does not name $holder"
grep -qxF "Files: *" "$copyright" && grep -qxF "License: MIT" "$copyright" ||
  fail "the copyright file does not put every file under MIT"

echo "== control fields"
depends=$(dpkg-deb -f "$deb" Depends)
recommends=$(dpkg-deb -f "$deb" Recommends)
echo "Depends: $depends"
echo "Recommends: $recommends"
# Each entry of Depends is "name" or "name (version)".
depends_on() {
  local entry
  while IFS= read -r entry; do
    [ "${entry%% *}" = "$1" ] && return 0
  done < <(sed 's/, /\n/g' <<<"$depends")
  return 1
}
for package in libc6 libstdc++6 libqt6widgets6 libqt6gui6 libqt6core6 zlib1g qt6-qpa-plugins; do
  depends_on "$package" || fail "Depends lacks $package"
done
grep -qF "fonts-wqy-microhei | fonts-noto-cjk" <<<"$depends, $recommends" ||
  fail "neither Depends nor Recommends names a Chinese font"
[ "$(dpkg-deb -f "$deb" Package)" = zorvandi ] || fail "the package is not named zorvandi"

echo "== unpacked programs"
root="$work/root"
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x failed"
bin="$root/usr/bin"
for program in zorvandi zorvandi-bench zorvandi-server; do
  if ldd "$bin/$program" | grep -q "not found"; then
    ldd "$bin/$program"
    fail "$program misses a library"
  fi
done
version=$("$bin/zorvandi-bench" --version) || fail "zorvandi-bench --version failed"
[ "$version" = "zorvandi-bench $(dpkg-deb -f "$deb" Version)" ] ||
  fail "version line: $version, the package is $(dpkg-deb -f "$deb" Version)"
echo "$version"
if "$bin/zorvandi-bench" --seconds 1 >"$work/run.txt" 2>"$work/run.err"; then
  grep -qE '^score: [0-9]' "$work/run.txt" || fail "no score line in: $(cat "$work/run.txt")"
  head -n 4 "$work/run.txt"
else
  cat "$work/run.err"
  fail "zorvandi-bench --seconds 1 failed"
fi
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$root/usr/share/applications/zorvandi.desktop" ||
    fail "the desktop entry is not valid"
fi
for page in zorvandi zorvandi-bench zorvandi-server; do
  zcat "$root/usr/share/man/man1/$page.1.gz" | grep -q "^\\.TH ${page^^} 1" ||
    fail "the manual page of $page has no title line"
done

echo "== changelog and AppStream metadata"
package_version=$(dpkg-deb -f "$deb" Version)
zcat "$root/usr/share/doc/zorvandi/changelog.gz" >"$work/changelog"
changelog_version=$(dpkg-parsechangelog -l "$work/changelog" -SVersion)
[ "$changelog_version" = "$package_version" ] ||
  fail "the changelog's last entry is $changelog_version, the package $package_version"
metainfo="$root/usr/share/metainfo/zorvandi.metainfo.xml"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate --no-net fails"
grep -qF "<release version=\"$package_version\"" "$metainfo" ||
  fail "the metadata has no release $package_version"
launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo")
[ -f "$root/usr/share/applications/$launchable" ] ||
  fail "the metadata launches '$launchable', which the package lacks"

# The window program opens its window, titled as the user sees it, on an X
# server of its own; Esc closes it and the program ends with exit code 0.
title="硬件速度测试 Zorvandi"
mkfifo "$work/displayfd"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/displayfd" 2>"$work/xvfb.log" &
xvfb_pid=$!
if read -r -t 10 display_number <"$work/displayfd"; then
  DISPLAY=":$display_number" "$bin/zorvandi" >"$work/window.log" 2>&1 &
  window_pid=$!
  wid=""
  deadline=$((SECONDS + 20))
  while [ -z "$wid" ] && ((SECONDS < deadline)) && kill -0 "$window_pid" 2>/dev/null; do
    wid=$(DISPLAY=":$display_number" xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | head -n 1)
    [ -n "$wid" ] || sleep 0.05
  done
  if [ -n "$wid" ]; then
    echo "zorvandi shows its window '$title'"
    DISPLAY=":$display_number" xdotool key --window "$wid" Escape 2>/dev/null
    deadline=$((SECONDS + 10))
    while kill -0 "$window_pid" 2>/dev/null && ((SECONDS < deadline)); do sleep 0.05; done
    if kill -0 "$window_pid" 2>/dev/null; then
      fail "zorvandi did not end after Esc"
    else
      wait "$window_pid"
      status=$?
      [ "$status" -eq 0 ] || fail "zorvandi ended with status $status after Esc: $(cat "$work/window.log")"
      window_pid=
    fi
  else
    fail "zorvandi showed no window '$title': $(cat "$work/window.log")"
  fi
else
  fail "Xvfb did not start: $(cat "$work/xvfb.log")"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "package checks passed"
