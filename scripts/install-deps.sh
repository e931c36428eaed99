#!/usr/bin/env bash
# Installs every Debian 12 package that building, testing and running the
# program needs, and only what is missing. Uses sudo when not run as root.
set -euo pipefail

packages=(
  # build
  g++ cmake ninja-build pkg-config clang libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev zlib1g-dev
  libcli11-dev nlohmann-json3-dev libfmt-dev dpkg-dev file
  # the results server: SQLite, HTTP by libmicrohttpd, hashes by OpenSSL
  libsqlite3-dev libmicrohttpd-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev libssl-dev
  # the results server's tests: an HTTP client
  libcurl4-openssl-dev
  # checks of the Debian package: its desktop entry, lintian, AppStream metadata
  desktop-file-utils lintian appstream
  # checks zorvandi-bench's JSON output against its schema in docs/
  python3 python3-jsonschema
  # a font that shows the Chinese texts
  fonts-wqy-microhei
  # the HTML report's checks: an HTML parser in strict mode, tidy, and a
  # real browser, headless
  python3-html5lib tidy chromium
  # locales in which the decimal point is a comma, for the number-to-text tests
  locales-all
  # a real X server, a window manager and real input for the end-to-end tests
  xvfb openbox xdotool xclip x11-utils imagemagick
  # a Wayland compositor (headless), with and without Xwayland, and Qt's
  # Wayland platform for the window there
  weston xwayland qt6-wayland
  # a real single-node Slurm for the test of the fleet scripts
  slurmctld slurmd slurm-client munge
  # the results server on PostgreSQL (libpq), a throwaway PostgreSQL 15
  # cluster for its tests, and wrk for its load benchmark
  libpq-dev postgresql-15 wrk
)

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
