#!/usr/bin/env python3
"""Holds every JSON report that the tests got from kormerge-cli to its schema in docs/schemas/.

validate_reports.py SCHEMAS REPORTS

Every object that a schema describes field by field must be closed (`additionalProperties:
false`) and require every field but the optional <key>Bytes, so that a field renamed or gone in
the program's output fails. REPORTS holds <command>-<program>-<n>.json, each with the command line
that printed it in .txt (tests/support/json_reports.h). Each report must be UTF-8, plain JSON and
valid against the schema of its command. Then every field of each kind of object met (by its
place in a report) is renamed in turn, once: the copy must be invalid, so that no object of a
report escapes its schema (one described by no `properties`, a map whose keys nothing checks).
"""

import json
import pathlib
import sys

try:
    from jsonschema import Draft202012Validator
    from jsonschema.exceptions import best_match
except ImportError:
    sys.exit("validate_reports.py: python3-jsonschema is missing (scripts/install-packages)")

COMMANDS = ("info", "plan", "check", "repair", "batch")


def loose_objects(schema, place="#"):
    """The places in schema of objects that let a field be renamed or go unnoticed."""
    loose = []
    if isinstance(schema, dict):
        fields = schema.get("properties")
        if fields is not None:
            # "<key>Bytes" beside "<key>" is given only for a name that is not UTF-8.
            optional = {key for key in fields if key.endswith("Bytes") and key[:-5] in fields}
            expected = set(fields) - optional
            if schema.get("additionalProperties") is not False:
                loose.append(f"{place}: not closed (additionalProperties: false)")
            if set(schema.get("required", [])) != expected:
                loose.append(f"{place}: requires {sorted(schema.get('required', []))}, "
                             f"not {sorted(expected)}")
        for key, value in schema.items():
            # An "if" only tells which schema applies.
            if key != "if":
                loose += loose_objects(value, f"{place}/{key}")
    elif isinstance(schema, list):
        for index, value in enumerate(schema):
            loose += loose_objects(value, f"{place}/{index}")
    return loose


def load_validators(folder):
    validators = {}
    for command in COMMANDS:
        name = f"{command}.schema.json"
        schema = json.loads((folder / name).read_text(encoding="utf-8"))
        Draft202012Validator.check_schema(schema)
        loose = loose_objects(schema)
        if loose:
            sys.exit(f"{name}:\n  " + "\n  ".join(loose))
        validators[command] = Draft202012Validator(schema)
    return validators


def not_json(constant):
    raise ValueError(f"{constant} is not JSON")


def parse(path):
    # Strict on both counts: a byte that is not UTF-8, or NaN, is a broken report.
    return json.loads(path.read_bytes().decode("utf-8"), parse_constant=not_json)


def objects(value, place=()):
    """Every object in value with its place: the keys to it, "[]" for any item of an array."""
    if isinstance(value, dict):
        yield place, value
        for key, item in list(value.items()):
            yield from objects(item, place + (key,))
    elif isinstance(value, list):
        for item in value:
            yield from objects(item, place + ("[]",))


def unchecked_fields(validator, report, renamed):
    """Fields of report that can be renamed with the report still valid, each place's once."""
    unchecked = []
    for place, obj in objects(report):
        for key in list(obj):
            if (place, key) in renamed:
                continue
            renamed.add((place, key))
            value = obj.pop(key)
            obj[key + " renamed"] = value
            if validator.is_valid(report):
                unchecked.append("/".join(place + (key,)))
            del obj[key + " renamed"]
            obj[key] = value
    return unchecked


def property_names(schema):
    """Every field name that schema describes."""
    names = set()
    if isinstance(schema, dict):
        names.update(schema.get("properties", {}))
        for value in schema.values():
            names |= property_names(value)
    elif isinstance(schema, list):
        for value in schema:
            names |= property_names(value)
    return names


def main(schemas, reports):
    validators = load_validators(schemas)
    failures = []
    checked = {command: 0 for command in COMMANDS}
    renamed = {command: set() for command in COMMANDS}
    for path in sorted(reports.glob("*.json")) if reports.is_dir() else []:
        command = path.name.split("-")[0]
        ran = path.with_suffix(".txt")
        origin = ran.read_text(encoding="utf-8", errors="replace").strip() if ran.exists() else "?"
        if command not in validators:
            failures.append(f"{path.name}: no schema for '{command}'\n  {origin}")
            continue
        try:
            report = parse(path)
        except ValueError as error:
            failures.append(f"{path.name}: not a JSON report: {error}\n  {origin}")
            continue
        error = best_match(validators[command].iter_errors(report))
        if error is not None:
            where = "/".join(str(part) for part in error.absolute_path) or "(top)"
            failures.append(f"{path.name}: at {where}: {error.message}\n  {origin}")
            continue
        checked[command] += 1
        for field in unchecked_fields(validators[command], report, renamed[command]):
            failures.append(f"{path.name}: {command}.schema.json lets '{field}' be renamed\n"
                            f"  {origin}")
    for failure in failures:
        print(failure)
    # Not a failure: the fields that no report showed, which only the schema's author checked.
    for command in COMMANDS:
        seen = {key for _, key in renamed[command]}
        unseen = property_names(validators[command].schema) - seen
        if checked[command] and unseen:
            print(f"{command}: no report showed {', '.join(sorted(unseen))}")
    counts = ", ".join(f"{checked[command]} {command}" for command in COMMANDS)
    print(f"{len(failures)} failed; valid: {counts} (from {reports})")
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(main(pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])))
