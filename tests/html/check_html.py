#!/usr/bin/env python3
"""Parses each HTML file named on the command line with html5lib in strict
mode, which stops at the first parse error, and checks that no page holds a
script element. Exit status 0 when every page is valid, 1 otherwise."""
import sys

import html5lib


def main(paths):
    failed = False
    for path in paths:
        parser = html5lib.HTMLParser(strict=True, namespaceHTMLElements=False)
        try:
            with open(path, "rb") as page:
                tree = parser.parse(page)
        except html5lib.html5parser.ParseError as error:
            line, column = parser.errors[0][0] if parser.errors else ("?", "?")
            print(f"{path}:{line}:{column}: {error}", file=sys.stderr)
            failed = True
            continue
        if tree.find(".//script") is not None:
            print(f"{path}: holds a <script> element", file=sys.stderr)
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
