#!/usr/bin/env python3
"""Checks scene files against the scene JSON Schema that `busgame validate --json-schema` writes.

Usage: check_schema.py SCHEMA FILE...
Prints "ok FILE" or "invalid FILE: <pointer>: <message>" per file; exits 1 if the schema itself is
not a valid draft 2020-12 schema.
"""
import json
import sys

import jsonschema


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)
    for name in sys.argv[2:]:
        with open(name, encoding="utf-8") as f:
            scene = json.load(f)
        error = jsonschema.exceptions.best_match(validator.iter_errors(scene))
        if error is None:
            print("ok " + name)
        else:
            where = "/" + "/".join(str(p) for p in error.absolute_path)
            print("invalid " + name + ": " + where + ": " + error.message.replace("\n", " ")[:300])


if __name__ == "__main__":
    main()
