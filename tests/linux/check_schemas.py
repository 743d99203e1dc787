"""The JSON Schemas of schemas/ hold for every line zda-dump writes with --json and with
--check --json: over the samples, the files the wine parity tool writes (every kind of TGA and Sun
raster part, sound and broken) and the public corpus when it is there, with a file that is no
image, one that cannot be read and, through a plug-in made to fail, a crash and a time-out.

Usage: check_schemas.py ZDA_DUMP SCHEMAS PARITY_FILES_TOOL SAMPLES CORPUS FAULT_PLUGIN PLUGIN
Skipped (77) without Debian's python3-jsonschema, except under CI=true.
"""
import json
import os
import subprocess
import sys
import tempfile

SKIPPED = 77


def fail(message):
    print(f"FAIL: {message}", file=sys.stderr)
    sys.exit(1)


try:
    import jsonschema
except ImportError:
    if os.environ.get("CI") == "true":
        fail("python3-jsonschema is not installed (required when CI=true)")
    print("SKIPPED: python3-jsonschema is not installed (as root: apt-get install python3-jsonschema)")
    sys.exit(SKIPPED)


def validator(path):
    with open(path, encoding="utf-8") as file:
        schema = json.load(file)
    jsonschema.Draft202012Validator.check_schema(schema)
    return jsonschema.Draft202012Validator(schema)


def run(command, env=None):
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
    if done.returncode not in (0, 1):
        fail(f"{' '.join(command[:3])}... exited {done.returncode}: {done.stderr.decode()}")
    return done.stdout.decode("utf-8").splitlines()


def check(lines, schema, what):
    if not lines:
        fail(f"{what}: no output")
    for number, line in enumerate(lines, 1):
        errors = sorted(schema.iter_errors(json.loads(line)), key=lambda error: error.path)
        if errors:
            fail(f"{what}, line {number}: {errors[0].message} at {list(errors[0].path)}\n{line[:400]}")
    return len(lines)


def files_under(folder):
    found = []
    for root, _, names in os.walk(folder):
        found += [os.path.join(root, name) for name in sorted(names) if name != "SOURCES.md"]
    return sorted(found)


def main():
    dump, schemas, parity_tool, samples, corpus, fault_plugin, plugin = sys.argv[1:8]
    document = validator(os.path.join(schemas, "zda-dump.schema.json"))
    check_line = validator(os.path.join(schemas, "zda-dump-check.schema.json"))
    with tempfile.TemporaryDirectory() as scratch:
        generated = os.path.join(scratch, "generated")
        subprocess.run([parity_tool, generated], check=True, stdout=subprocess.DEVNULL)
        odd = os.path.join(scratch, "odd")
        os.mkdir(odd)
        for name, data in [("notes.txt", b"not an image"), ("crash.tga", b""), ("hang.tga", b"")]:
            with open(os.path.join(odd, name), "wb") as file:
                file.write(data)
        folders = [samples, generated] + ([corpus] if os.path.isdir(corpus) else [])
        files = [path for folder in folders for path in files_under(folder)]
        files += [os.path.join(odd, "notes.txt"), os.path.join(odd, "missing.tga")]
        documents = 0
        for start in range(0, len(files), 200):
            documents += check(run([dump, "--json", "--lang", "en"] + files[start:start + 200]),
                               document, "--json")
        lines = check(run([dump, "--check", "--json", "-r"] + folders + files[-2:]), check_line,
                      "--check --json")
        lines += check(run([dump, "--check", "--json", "--checksum", "--lang", "ja", samples]),
                       check_line, "--check --json --checksum --lang ja")
        # Rules set to every severity: changed severities are named, and the verdicts follow them.
        lines += check(run([dump, "--check", "--json", "--rule", "tga-no-footer=warn", "--rule",
                            "trailing-data=fail", "--rule", "coverage-gap=info", "--rule",
                            "unknown-data=ignore", "-r", generated]), check_line,
                       "--check --json with --rule")
        faults = dict(os.environ, ZDA_FAULT_REAL_PLUGIN=plugin)
        lines += check(run([dump, "--check", "--json", "--plugin", fault_plugin, "--timeout", "1",
                            os.path.join(odd, "crash.tga"), os.path.join(odd, "hang.tga")],
                           env=faults), check_line, "--check --json, a crash and a time-out")
    print(f"PASS: {documents} --json documents and {lines} --check --json lines match the schemas")


main()
