#!/usr/bin/env bash
# The sample report pages are valid HTML: html5lib (Debian python3-html5lib)
# parses them in strict mode, and tidy finds neither errors nor warnings.
# $1: the sample page program (zorvandi_html_sample_pages).
set -uo pipefail
readonly skip=77
sample_pages=$1
here=$(dirname "$0")

# shellcheck source=tests/html/page_checks.sh
. "$here/page_checks.sh"
python=$(html5lib_python)
if [ -z "$python" ]; then
  echo "skipped: no python3 with html5lib (Debian: python3-html5lib)"
  exit $skip
fi

pages=$(mktemp -d /tmp/zorvandi-html.XXXXXX)
trap 'rm -rf "$pages"' EXIT
"$sample_pages" "$pages" || { echo "FAIL: the sample pages were not written" >&2; exit 1; }
files=("$pages"/*.html)
[ ${#files[@]} -ge 5 ] || { echo "FAIL: only ${#files[@]} sample pages" >&2; exit 1; }

status=0
"$python" "$here/check_html.py" "${files[@]}" || status=1
if command -v tidy >/dev/null; then
  for file in "${files[@]}"; do
    # tidy's status: 0 clean, 1 warnings, 2 errors.
    tidy -errors -q "$file" || { echo "FAIL: tidy on $(basename "$file")" >&2; status=1; }
  done
else
  echo "FAIL: tidy is not installed (Debian: tidy)" >&2
  status=1
fi
exit $status
