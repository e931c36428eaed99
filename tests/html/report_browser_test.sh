#!/usr/bin/env bash
# Real reports of the real program in a real browser: zorvandi-bench makes
# one run, three runs, per-core runs, a comparison, a history with window
# runs (hand-made lines beside a saved one) and a result with a hostile host
# name and CPU model, and writes each as an HTML page (--html on the run and
# on compare, and report --html). Each page is valid HTML (html5lib strict,
# tidy), loads in headless Chromium (scripts on and off) with no console
# message, gives screenshots of the window's size that are not blank and
# follow the colour scheme, and its DOM holds the run's numbers, read from
# the program's JSON by report_expected.py.
# $1: zorvandi-bench.
set -uo pipefail
readonly skip=77
bench=$(realpath "$1")
here=$(realpath "$(dirname "$0")")

chromium=/usr/bin/chromium
[ -x "$chromium" ] || { echo "skipped: $chromium is not installed (Debian: chromium)"; exit $skip; }
if ! command -v identify >/dev/null || ! command -v convert >/dev/null; then
  echo "skipped: ImageMagick's identify and convert are not installed (Debian: imagemagick)"
  exit $skip
fi
command -v tidy >/dev/null || { echo "skipped: tidy is not installed (Debian: tidy)"; exit $skip; }
# shellcheck source=tests/html/page_checks.sh
. "$here/page_checks.sh"
python=$(html5lib_python)
[ -n "$python" ] || { echo "skipped: no python3 with html5lib (Debian: python3-html5lib)"; exit $skip; }

work=$(mktemp -d /tmp/zorvandi-report.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
export XDG_DATA_HOME="$work/data" HOME="$work"
history_file="$XDG_DATA_HOME/zorvandi/results.jsonl"

status=0
fail() {
  echo "FAIL: $*" >&2
  status=1
}
# run <what> <expected status> <command>...: the program's status and an
# empty standard error apart from its warnings about the machine.
run() {
  local what=$1 expected=$2
  shift 2
  "$@" 2>"$work/$what.err"
  local got=$?
  [ "$got" -eq "$expected" ] || { fail "$what: exit status $got, not $expected"; cat "$work/$what.err" >&2; }
}

# The first two CPUs this process may use: per-core runs stay two seconds
# on a machine of many.
cpus=$("$python" -c 'import os; print(",".join(map(str, sorted(os.sched_getaffinity(0))[:2])))')

run one 0 "$bench" --seconds 1 --json --html one.html >one.json
run runs 0 "$bench" --seconds 1 --runs 3 --json --save --html runs-run.html >runs.json
run cores 0 taskset -c "$cpus" "$bench" --seconds 1 --per-core --json --html cores.html >cores.json
run runs-report 0 "$bench" report --html runs.html runs.json
run comparison 0 "$bench" compare --html comparison.html one.json @last >/dev/null

# A history of hand-made lines, a third of them window runs and every
# seventh disturbed, then the run saved above.
"$python" - "$history_file" <<'PY' || fail "the hand-made history was not written"
import json, sys
path = sys.argv[1]
saved = open(path, encoding="utf-8").read().splitlines()
base = json.loads(saved[-1])
lines = []
for i in range(40):
    line = dict(base)
    line["saved_at"] = f"2026-{1 + i // 4:02d}-{1 + 7 * (i % 4):02d}T10:{i:02d}:00Z"
    # Every run scaled alike, so the score stays the median of the runs'.
    factor = 1 + 0.01 * ((i * 37) % 11 - 5)
    line["runs"] = [dict(run, score=run["score"] * factor) for run in base["runs"]]
    scores = sorted(run["score"] for run in line["runs"])
    middle = len(scores) // 2
    line["score"] = scores[middle] if len(scores) % 2 else (scores[middle - 1] + scores[middle]) / 2
    line["source"] = "window" if i % 3 == 0 else "command"
    line["health"] = "disturbed" if i % 7 == 0 else "clean"
    lines.append(json.dumps(line))
with open(path, "w", encoding="utf-8") as history:
    history.write("\n".join(lines + saved) + "\n")
PY
run history 0 "$bench" report --html history.html @all

# The hostile case: a result whose host name and CPU model are markup, in a
# file whose name is markup too.
hostile='x<b>hostile&.json'
"$python" - one.json "$hostile" <<'PY' || fail "the hostile result was not written"
import json, sys
result = json.load(open(sys.argv[1], encoding="utf-8"))
result["cpu_model"] = "<script>alert(1)</script>"
result["host"]["name"] = "<script>alert(1)</script> & co"
json.dump(result, open(sys.argv[2], "w", encoding="utf-8"))
PY
run hostile 0 "$bench" report --html hostile.html "$hostile"

# expect <page> <kind> <file>...: the texts the page must hold, from the
# JSON; a failure of report_expected.py fails the test here, not in a
# subshell where it would be lost.
declare -A expected
expect() {
  local page=$1
  shift
  expected[$page]=$("$python" "$here/report_expected.py" "$@") || fail "report_expected.py $*"
  [ -n "${expected[$page]}" ] || fail "$page: no texts to look for"
}
expect one run one.json
expect runs-run run runs.json
expect runs run runs.json
expect cores cores cores.json
expect comparison comparison one.json runs.json
expect history history "$history_file"
expect hostile hostile "$hostile"
expected[hostile]+=$'\nx&lt;b&gt;hostile&amp;.json'

dom_holds() {
  local page=$1 dom=$2 how=$3 line alternatives found text
  grep -q '</html>' "$dom" || fail "$page: no whole DOM ($how)"
  grep -qi '<script' "$dom" && fail "$page: the DOM holds a script element ($how)"
  grep -Eqiw 'nan|inf|infinity' "$dom" && fail "$page: the DOM holds NaN or infinity ($how)"
  while IFS= read -r line; do
    [ -z "$line" ] && continue
    # Texts separated by tabs: any one of them.
    IFS=$'\t' read -ra alternatives <<<"$line"
    found=0
    for text in "${alternatives[@]}"; do
      grep -qF -- "$text" "$dom" && found=1
    done
    [ "$found" -eq 1 ] || fail "$page: the DOM lacks '$line' ($how)"
  done <<<"${expected[$page]}"
}

for page in one runs-run runs cores comparison history hostile; do
  file="$work/$page.html"
  [ -s "$file" ] || { fail "$page: no page written"; continue; }
  "$python" "$here/check_html.py" "$file" || fail "$page: not valid HTML (html5lib)"
  tidy -errors -q "$file" || fail "$page: tidy found errors or warnings"
  for scripts in on off; do
    views=(desktop:1280x900:light)
    [ "$scripts" = on ] && views=(light:1280x900:light dark:1280x900:dark phone:390x844:light)
    python3 "$here/render_page.py" "$chromium" "$file" "$work/$page-$scripts" --scripts "$scripts" \
      "${views[@]}" || { fail "$page: Chromium did not render it (scripts $scripts)"; continue; }
    if [ -s "$work/$page-$scripts.console" ]; then
      fail "$page: console messages (scripts $scripts):"
      cat "$work/$page-$scripts.console" >&2
    fi
    dom_holds "$page" "$work/$page-$scripts.dom" "scripts $scripts"
    for view in "${views[@]}"; do
      IFS=: read -r name size scheme <<<"$view"
      check_screenshot "$page" "$work/$page-$scripts-$name.png" "$size" "$scheme" "$name"
    done
  done
done

# Keep the pages and screenshots for a look when asked to.
if [ -n "${ZORVANDI_KEEP_REPORTS:-}" ]; then
  mkdir -p "$ZORVANDI_KEEP_REPORTS" && cp "$work"/*.png "$work"/*.html "$ZORVANDI_KEEP_REPORTS"/
fi
exit $status
