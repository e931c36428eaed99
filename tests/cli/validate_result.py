#!/usr/bin/env python3
"""Checks a zorvandi-bench JSON result against the documented schema.

Usage: validate_result.py SCHEMA RESULT
Exit status 0 when RESULT is one JSON object that the schema accepts; 1 with
the reason on standard output otherwise.
"""
import json
import sys

import jsonschema


def main():
    schema_path, result_path = sys.argv[1], sys.argv[2]
    with open(schema_path, encoding="utf-8") as schema_file:
        schema = json.load(schema_file)
    jsonschema.Draft7Validator.check_schema(schema)
    try:
        with open(result_path, encoding="utf-8") as result_file:
            result = json.load(result_file)
    except ValueError as error:
        print(f"not one JSON object: {error}")
        return 1
    errors = sorted(jsonschema.Draft7Validator(schema).iter_errors(result), key=str)
    for error in errors:
        print(f"{'/'.join(str(part) for part in error.absolute_path)}: {error.message}")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
