#!/usr/bin/env bash
# Installs the Debian 12 packages that building and running the window and
# the command need (scripts/run.sh), and with --tests those that building and
# running the tests, the fuzzers and the benchmarks need as well
# (scripts/test.sh); only what is missing. Uses sudo when not run as root.
set -euo pipefail

packages=(
  # build
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev zlib1g-dev
  libcli11-dev nlohmann-json3-dev libfmt-dev
  # a font that shows the Chinese texts
  fonts-wqy-microhei
  # Qt's Wayland platform, for the window in a Wayland session without Xwayland
  qt6-wayland
)
test_packages=(
  # the fuzzers (clang's libFuzzer) and the Debian package's build
  clang libclang-rt-14-dev dpkg-dev file
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev libssl-dev
  # checks of the Debian package: its desktop entry, lintian, AppStream metadata
  desktop-file-utils lintian appstream
  # checks zorvandi-bench's JSON output against its schema in docs/
  python3 python3-jsonschema
  # the HTML report's checks: an HTML parser in strict mode, tidy, and a
  # real browser, headless
  python3-html5lib tidy chromium
  # locales in which the decimal point is a comma, for the number-to-text tests
  locales-all
  # a real X server, a window manager and real input for the end-to-end tests
  xvfb openbox xdotool xclip x11-utils imagemagick
  # a Wayland compositor (headless), with and without Xwayland
  weston xwayland
  # a real single-node Slurm for the test of the fleet scripts
  slurmctld slurmd slurm-client munge
)
case "${1:-}" in
  "") ;;
  --tests) packages+=("${test_packages[@]}") ;;
  *)
    echo "usage: $0 [--tests]" >&2
    exit 2
    ;;
esac

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
  [ "$status" = "installed" ] || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
