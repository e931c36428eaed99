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
cleanup() {
  if [ -n "$window_pid" ]; then kill "$window_pid" 2>/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Every time stamp in the package is the time of the last commit (or, outside
# a git checkout, of the last changelog entry), whenever it is built.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null) ||
    SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l "$source_dir/packaging/changelog" -STimestamp)
fi
export SOURCE_DATE_EPOCH
echo "SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH ($(date -u -d "@$SOURCE_DATE_EPOCH" +%FT%TZ))"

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
    ./usr/share/doc/zorvandi/examples/zorvandi-fleet.sbatch \
    ./usr/share/doc/zorvandi/examples/zorvandi-fleet-summary.sbatch \
    ./usr/share/doc/zorvandi/examples/zorvandi-fleet-submit; do
  grep -qxF "$path" "$work/contents" && echo "has $path" || fail "the package lacks $path"
done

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
for program in zorvandi zorvandi-bench; do
  if ldd "$bin/$program" | grep -q "not found"; then
    ldd "$bin/$program"
    fail "$program misses a library"
  fi
done
version=$("$bin/zorvandi-bench" --version) || fail "zorvandi-bench --version failed"
[[ "$version" =~ ^zorvandi-bench\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "version line: $version"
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
for page in zorvandi zorvandi-bench; do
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

# The window program takes no arguments; it must start and stay up.
QT_QPA_PLATFORM=offscreen "$bin/zorvandi" >"$work/window.log" 2>&1 &
window_pid=$!
sleep 1
if kill -0 "$window_pid" 2>/dev/null; then
  echo "zorvandi is up after a second"
  kill "$window_pid"
  wait "$window_pid" 2>/dev/null
else
  cat "$work/window.log"
  fail "zorvandi did not stay up"
fi
window_pid=

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "package checks passed"
