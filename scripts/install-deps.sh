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
  # the results server on PostgreSQL (libpq), a throwaway PostgreSQL 15
  # cluster for its tests, and wrk for its load benchmark
  libpq-dev postgresql-15 wrk
)
tests=false
case "${1:-}" in
  "") ;;
  --tests)
    packages+=("${test_packages[@]}")
    tests=true
    ;;
  *)
    echo "usage: $0 [--tests]" >&2
    exit 2
    ;;
esac

# The cross builds of scripts/test.sh (presets cross-arm64 and cross-s390x),
# made on an x86-64 machine: Debian's cross compilers, qemu-user to run their
# tests, GoogleTest's sources to build it for the targets, and the arm64
# libraries through multiarch (cmake/toolchain-arm64.cmake). The s390x
# libraries are downloaded by the build itself (cmake/target_packages.cmake),
# which needs only the architecture known to apt. These are installed when
# they can be; without them test.sh skips the cross presets and says why.
cross_architectures=(arm64 s390x)
cross_packages=(
  g++-aarch64-linux-gnu g++-s390x-linux-gnu qemu-user-static googletest
  zlib1g-dev:arm64 libssl-dev:arm64 libstdc++6:arm64
)

# The packages not installed, each of this machine's architecture (or
# architecture-independent) unless it names its own as <package>:<arch>.
missing_of() {
  local package name architecture
  for package in "$@"; do
    name=${package%%:*}
    architecture=${package#*:}
    [ "$name" = "$package" ] && architecture=$(dpkg --print-architecture)
    dpkg-query -W -f='${Architecture} ${db:Status-Status}\n' "$name" 2>/dev/null |
      grep -qE "^(${architecture}|all) installed$" || echo "$package"
  done
}

cross=false
if $tests && [ "$(dpkg --print-architecture)" = "amd64" ]; then cross=true; fi
mapfile -t missing < <(missing_of "${packages[@]}")
missing_cross=()
new_architectures=()
if $cross; then
  mapfile -t missing_cross < <(missing_of "${cross_packages[@]}")
  for architecture in "${cross_architectures[@]}"; do
    dpkg --print-foreign-architectures | grep -qx "$architecture" ||
      new_architectures+=("$architecture")
  done
fi
[ ${#missing[@]} -eq 0 ] && [ ${#missing_cross[@]} -eq 0 ] && [ ${#new_architectures[@]} -eq 0 ] &&
  exit 0

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
for architecture in "${new_architectures[@]}"; do
  "${sudo_cmd[@]}" dpkg --add-architecture "$architecture"
done
"${sudo_cmd[@]}" apt-get update -qq
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
if [ ${#missing_cross[@]} -gt 0 ]; then
  echo "Installing, for the cross builds: ${missing_cross[*]}"
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing_cross[@]}" ||
    echo "install-deps.sh: the cross builds' packages could not be installed; test.sh skips them"
fi
