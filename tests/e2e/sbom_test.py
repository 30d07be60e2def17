"""The bill of materials of the Windows installer: valid CycloneDX 1.5 by the
format's published JSON schema (as CycloneDX's own library ships it, fetched
by scripts/setup.sh; its references resolved from the same folder), its
licence identifiers on the SPDX licence list that schema carries (and each
LicenseRef- explained in the notices), the exe's and the package's SHA-256
as computed here, and one component for each notice."""

import hashlib
import json
import os
import re
import sys
import urllib.parse

sys.path.insert(0, os.path.dirname(__file__))
import harness as h  # noqa: E402

import jsonschema  # noqa: E402

SCHEMA = "bom-1.5.SNAPSHOT.schema.json"


def sha256(path):
    return hashlib.sha256(h.read(path)).hexdigest()


def validator(folder):
    """A validator of the 1.5 schema whose references ("spdx.SNAPSHOT...",
    "jsf-0.82.SNAPSHOT...") are the files beside it, never fetched."""
    bom = json.load(open(os.path.join(folder, SCHEMA)))
    store = {}
    for name in os.listdir(folder):
        if name.endswith(".schema.json"):
            schema = json.load(open(os.path.join(folder, name)))
            store[urllib.parse.urljoin(bom["$id"], name)] = schema
            if "$id" in schema:
                store[schema["$id"]] = schema
    resolver = jsonschema.RefResolver(bom["$id"], bom, store=store)
    return jsonschema.Draft7Validator(bom, resolver=resolver,
                                      format_checker=jsonschema.FormatChecker())


def expressions(component):
    for choice in component.get("licenses", []):
        if "expression" in choice:
            yield choice["expression"]
        elif "id" in choice.get("license", {}):
            yield choice["license"]["id"]


def well_formed(expression):
    """Identifiers joined by AND, OR and WITH, in balanced parentheses."""
    depth, want_operand = 0, True
    for token in re.findall(r"\(|\)|[^\s()]+", expression):
        if token == "(" and want_operand:
            depth += 1
        elif token == ")" and not want_operand and depth > 0:
            depth -= 1
        elif token in ("AND", "OR", "WITH") and not want_operand:
            want_operand = True
        elif token not in ("(", ")", "AND", "OR", "WITH") and want_operand:
            want_operand = False
        else:
            return False
    return depth == 0 and not want_operand


def main():
    a = h.arguments("program", sbom="the bill of materials", notices="the notices",
                    package="the package the exe carries", schemas="the CycloneDX schemas")
    c = h.Checks()
    bom = json.load(open(a.sbom))
    errors = sorted(validator(a.schemas).iter_errors(bom), key=lambda e: list(e.path))
    c.check(not errors, "valid CycloneDX 1.5 by its published schema",
            "\n".join("%s: %s" % (list(e.path), e.message) for e in errors[:5]))
    c.check(bom.get("specVersion") == "1.5", "the document says it is CycloneDX 1.5")

    listed = set(json.load(open(os.path.join(a.schemas, "spdx.SNAPSHOT.schema.json")))["enum"])
    notices = open(a.notices, encoding="utf-8").read()
    components = bom["components"] + [bom["metadata"]["component"]]
    for component in components:
        for expression in expressions(component):
            words = re.findall(r"[A-Za-z0-9.+\-]+", expression)
            ids = [w for w in words if w not in ("AND", "OR", "WITH")]
            bad = [i for i in ids if not (i in listed or (
                re.fullmatch(r"LicenseRef-[A-Za-z0-9.\-]+", i) and i + ":" in notices))]
            c.check(ids and not bad, "%s: licence %s is SPDX's or explained in the notices"
                    % (component["name"], expression), str(bad))
            c.check(well_formed(expression), "%s: %s reads as an SPDX expression"
                    % (component["name"], expression))

    main = bom["metadata"]["component"]
    c.check({"alg": "SHA-256", "content": sha256(a.program)} in main.get("hashes", []),
            "the document names the exe by its SHA-256")
    package = [x for x in bom["components"] if x["type"] == "data"]
    c.check(len(package) == 1 and {"alg": "SHA-256", "content": sha256(a.package)}
            in package[0].get("hashes", []), "the package is there with its SHA-256")
    c.check(len(package) == 1 and any(
        p["name"] == "korvel:package-digest-xxh3-128" and re.fullmatch(r"[0-9a-f]{32}", p["value"])
        for p in package[0].get("properties", [])), "and with the digest the installer checks")

    titles = re.findall(r"^\d+\. (.+)\n=+$", notices, re.M)
    named = {x["name"] + (" " + x["version"] if "version" in x else ""): x
             for x in bom["components"]}
    for title in titles:
        c.check(title in named, "the notice of %s is a component of the document" % title)
    c.check(len(bom["components"]) == len(titles) + 1,
            "one component for each notice, and the package",
            "%d and %d" % (len(bom["components"]), len(titles)))
    refs = {x["bom-ref"] for x in bom["components"]}
    c.check(bom["dependencies"] == [{"ref": main["bom-ref"], "dependsOn": sorted(refs, key=[
        x["bom-ref"] for x in bom["components"]].index)}], "the exe depends on every component")
    return c.finish()


if __name__ == "__main__":
    sys.exit(main())
