#!/usr/bin/env bash
# Builds the Debian package of a cross build (zorvandi-bench without the
# window) and checks it as the native package is checked where that applies:
# the target's architecture, its files, its dependencies from
# dpkg-shlibdeps, lintian without errors or warnings, and the unpacked
# program run under the target's emulator.
# Usage: package_test.sh <build folder> <cpack> <architecture> <emulator>...
set -uo pipefail

build_dir=$1
cpack=$2
architecture=$3
shift 3
emulator=("$@")
work=$(mktemp -d /tmp/zorvandi-cross-package-XXXXXX)
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

echo "== cpack"
if ! "$cpack" --config "$build_dir/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  echo "FAIL: cpack did not build the package"
  exit 1
fi
deb=$(ls "$work"/out/*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || { echo "FAIL: no .deb in $work/out"; exit 1; }
echo "package: $(basename "$deb")"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$architecture" ] ||
  fail "the package is for $(dpkg-deb -f "$deb" Architecture), not $architecture"

echo "== lintian"
# No error and no warning; informational tags are shown for a reviewer.
lintian --info --display-info --fail-on error,warning "$deb" 2>&1 |
  grep -v 'running with root privileges' | tee "$work/lintian.txt"
lintian_status=${PIPESTATUS[0]}
[ "$lintian_status" -eq 0 ] || fail "lintian reports errors or warnings (status $lintian_status)"
[ -s "$work/lintian.txt" ] || echo "lintian: no tags, informational ones included"

echo "== contents"
dpkg-deb -c "$deb" | awk '{print $6}' >"$work/contents"
for path in ./usr/bin/zorvandi-bench ./usr/share/man/man1/zorvandi-bench.1.gz \
    ./usr/share/doc/zorvandi/changelog.gz ./usr/share/doc/zorvandi/copyright \
    ./usr/share/doc/zorvandi/zorvandi-bench.schema.json; do
  grep -qxF "$path" "$work/contents" || fail "the package lacks $path"
done
# Without the window there is nothing of Qt to depend on.
if grep -qE '^\./usr/(bin/zorvandi|share/applications/.*)$' "$work/contents"; then
  fail "the package holds the window program, which this build does not make"
fi

echo "== control fields"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
# Each entry of Depends is "name" or "name (version)".
depends_on() {
  local entry
  while IFS= read -r entry; do
    [ "${entry%% *}" = "$1" ] && return 0
  done < <(sed 's/, /\n/g' <<<"$depends")
  return 1
}
for package in libc6 libstdc++6 zlib1g; do
  depends_on "$package" || fail "Depends lacks $package"
done
grep -q qt6 <<<"$depends" && fail "Depends names Qt: $depends"

echo "== the unpacked program under ${emulator[*]}"
dpkg-deb -x "$deb" "$work/root" || fail "dpkg-deb -x failed"
file -b "$work/root/usr/bin/zorvandi-bench"
version=$("${emulator[@]}" "$work/root/usr/bin/zorvandi-bench" --version) ||
  fail "zorvandi-bench --version failed"
[ "$version" = "zorvandi-bench $(dpkg-deb -f "$deb" Version)" ] ||
  fail "version line: $version, the package is $(dpkg-deb -f "$deb" Version)"
echo "$version"

[ "$failures" -eq 0 ]
