#!/usr/bin/env python3
"""Prints, one a line, texts the DOM of a report must hold, read from the
JSON results the real program wrote, as they appear in the DOM (escaped).

  report_expected.py run RESULT.json          one run or several runs
  report_expected.py cores RESULT.json        per-core runs
  report_expected.py comparison A.json B.json
  report_expected.py history HISTORY.jsonl    every saved run's score
  report_expected.py hostile RESULT.json      the hostile texts, escaped

Numbers are formatted here from the JSON's own numbers, not taken from the
page: a score with three decimals, a difference in percent with one. A
line of several texts separated by tabs asks for any one of them: a round
time that the page computes again from the microseconds the JSON keeps may
differ from the JSON's own summary in its last digit."""
import html
import json
import math
import sys


def score(value):
    return f"{value:.3f}"


def text(value):
    return html.escape(value, quote=False)


def run_texts(result):
    lines = [text(result["cpu_model"]), f"score {score(result['score'])}"]
    for number, run in enumerate(result["runs"], 1):
        lines.append(f"run {number}: {run['health']['verdict']}")
        lines += [text(reason) for reason in run["health"]["reasons"]]
        lines += [text("not checked: " + check) for check in run["health"]["unchecked"]]
    # The detailed runs (all of three or fewer): their figures.
    if len(result["runs"]) <= 3:
        for run in result["runs"]:
            lines.append(str(run["rounds"]))
            for figure in ("median", "p5", "p95"):
                ms = run["round_ms"][figure]
                lines.append("\t".join(f"{ms + d:.3f}" for d in (0.0, -0.001, 0.001)))
            lines.append(score(run["score"]))
    if len(result["runs"]) > 1:
        scores = [run["score"] for run in result["runs"]]
        spread = (max(scores) - min(scores)) / result["score"]
        lines.append("runs disagree" if spread > 0.03 else "runs agree")
        lines += [f"run {n}" for n in range(1, len(scores) + 1)]
    return lines


def cores_texts(result):
    lines = [text(result["cpu_model"]), "median of all CPUs"]
    scores = sorted(core["score"] for core in result["per_core"])
    middle = len(scores) // 2
    median = scores[middle] if len(scores) % 2 else (scores[middle - 1] + scores[middle]) / 2
    for core in result["per_core"]:
        lines.append(f"CPU {core['cpu']}")
        lines.append(score(core["score"]))
    slow = [c for c in result["per_core"] if c["score"] < median * (1 - 0.05)]
    lines.append(f"{len(slow)} slow CPU" if slow else "no slow CPU")
    return lines


def comparison_texts(first, second):
    n, m = len(first["runs"]), len(second["runs"])
    smallest = 2 / math.comb(n + m, n)
    digits = f"{smallest:.{max(1, 1 - math.floor(math.log10(smallest)))}f}".rstrip("0")
    difference = f'{100 * (second["score"] / first["score"] - 1):.1f}'
    if difference == "-0.0":
        difference = "0.0"
    return [score(first["score"]), score(second["score"]), f"{difference} %",
            f"with {n} and {m} runs no difference can reach p below {digits}", "test: "]


def history_texts(path):
    lines = ["■ command", "Runs, newest first"]
    with open(path, encoding="utf-8") as history:
        saved = [json.loads(line) for line in history if line.strip()]
    for number, result in enumerate(saved, 1):
        lines.append(score(result["score"]))
        lines.append(f"@{number}")
    if any(result.get("source") == "window" for result in saved):
        lines.append("● window")
    if any(result["health"] == "disturbed" for result in saved):
        lines.append("▲ disturbed")
    return lines


def main(argv):
    kind, files = argv[1], argv[2:]
    results = []
    for path in files:
        with open(path, encoding="utf-8") as file:
            results.append(None if kind == "history" else json.load(file))
    if kind == "run":
        lines = run_texts(results[0])
    elif kind == "cores":
        lines = cores_texts(results[0])
    elif kind == "comparison":
        lines = comparison_texts(results[0], results[1])
    elif kind == "history":
        lines = history_texts(files[0])
    elif kind == "hostile":
        lines = [text(results[0]["cpu_model"]), text(results[0]["host"]["name"])]
    else:
        print(f"unknown kind {kind}", file=sys.stderr)
        return 2
    print("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
