#!/usr/bin/env python3
"""Checks a report's JSON with nothing of Zembra's: it validates against
docs/report.schema.json, and its fingerprint must be the SHA-256 computed
here from the canonical form that docs/report.md defines (the keys in the
order the document lists them). Prints the fingerprint; exits 1 with the
reason otherwise.

    check_report_json.py REPORT.json docs/report.schema.json docs/report.md
"""
import hashlib
import json
import re
import sys

import jsonschema


def fingerprint_keys(doc_text):
    match = re.search(r"<!-- fingerprint keys -->\s*```\n(.*?)```", doc_text, re.S)
    if not match:
        sys.exit("docs/report.md lists no fingerprint keys")
    return match.group(1).split()


def main(report_path, schema_path, doc_path):
    with open(report_path, encoding="utf-8") as f:
        report = json.load(f)
    with open(schema_path, encoding="utf-8") as f:
        schema = json.load(f)
    with open(doc_path, encoding="utf-8") as f:
        keys = fingerprint_keys(f.read())
    jsonschema.Draft202012Validator.check_schema(schema)
    jsonschema.Draft202012Validator(schema).validate(report)

    values = {}
    for parameter in report["parameters"]:
        if parameter["key"] is not None:
            if parameter["key"] in values:
                sys.exit("key %s given twice" % parameter["key"])
            values[parameter["key"]] = parameter["schemeValue"]
    if sorted(values) != sorted(keys):
        sys.exit("the report's keys are not the documented ones: %s" % sorted(set(values) ^ set(keys)))
    canonical = "".join("%s=%s\n" % (key, values[key]) for key in keys)
    digest = hashlib.sha256(canonical.encode("utf-8")).hexdigest()
    if digest != report["fingerprint"]["value"]:
        sys.exit("fingerprint %s, computed %s" % (report["fingerprint"]["value"], digest))
    print(digest)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])
