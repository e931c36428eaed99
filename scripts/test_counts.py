#!/usr/bin/env python3
"""Counts the tests of one ctest run from its JUnit report (ctest --output-junit).

Prints "<passed> <failed> <skipped>" on the first line, then one line for each
skipped test: "<name>: <reason>". A test counts as skipped only when it said so
itself: SKIP_RETURN_CODE or SKIP_REGULAR_EXPRESSION (a GoogleTest skip), or it
is disabled. Any other test that did not run (a missing program, say) counts as
failed, as it does for ctest's exit status.

Usage: test_counts.py <junit file>
"""
import re
import sys
import xml.etree.ElementTree as ElementTree


def skip_reason(case, message):
    """The reason the test gave: the line after GoogleTest's "Skipped", or the
    end-to-end scripts' "SKIP: <reason>"; else what ctest knows."""
    output = case.findtext("system-out") or ""
    lines = output.splitlines()
    for index, line in enumerate(lines):
        match = re.match(r"^SKIP: (.*)$", line)
        if match:
            return match.group(1)
        if re.search(r": Skipped$", line) and index + 1 < len(lines) and lines[index + 1].strip():
            return lines[index + 1].strip()
    return message or "no reason given"


def main():
    root = ElementTree.parse(sys.argv[1]).getroot()
    passed = failed = 0
    skipped = []
    for case in root.iter("testcase"):
        status = case.get("status")
        skip = case.find("skipped")
        message = skip.get("message", "") if skip is not None else ""
        if status == "run":
            passed += 1
        elif status == "disabled" or (
            status == "notrun" and (message.startswith("SKIP_") or message == "Disabled")
        ):
            skipped.append((case.get("name"), skip_reason(case, message)))
        else:
            failed += 1
    print(passed, failed, len(skipped))
    for name, reason in skipped:
        print(f"{name}: {reason}")


if __name__ == "__main__":
    main()
