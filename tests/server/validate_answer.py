#!/usr/bin/env python3
"""Checks one JSON answer of zorvandi-server against a definition of
docs/zorvandi-server-api.schema.json: validate_answer.py SCHEMA DEFINITION FILE.
Exit status 0 when it conforms, 1 with the reasons when not."""
import json
import sys

import jsonschema

schema_path, definition, answer_path = sys.argv[1:4]
with open(schema_path, encoding="utf-8") as f:
    schema = json.load(f)
with open(answer_path, encoding="utf-8") as f:
    answer = json.load(f)
jsonschema.Draft7Validator.check_schema(schema)
checked = dict(schema)
checked["$ref"] = "#/definitions/" + definition
errors = list(jsonschema.Draft7Validator(checked).iter_errors(answer))
for error in errors:
    print(f"{definition}: {'/'.join(map(str, error.path))}: {error.message}")
sys.exit(1 if errors or definition not in schema["definitions"] else 0)
