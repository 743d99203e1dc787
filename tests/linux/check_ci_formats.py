"""zda-dump --check for CI systems, end to end, on files named with every byte that needs care:
the lines of --format github read back as the GitHub Actions runner reads workflow commands, the
report of --format gitlab checked against the fields of GitLab's Code Quality format, and the
file of --junit validated against the JUnit XML schema (xmllint) and read back.

Usage: check_ci_formats.py ZDA_DUMP SCHEMA_FOLDER
Skipped (77) without python3-jsonschema or xmllint, except under CI=true.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

SKIPPED = 77


def fail(message):
    print(f"FAIL: {message}", file=sys.stderr)
    sys.exit(1)


try:
    import jsonschema
except ImportError:
    jsonschema = None
if jsonschema is None or shutil.which("xmllint") is None:
    if os.environ.get("CI") == "true":
        fail("python3-jsonschema and xmllint (libxml2-utils) are required when CI=true")
    print("SKIPPED: needs python3-jsonschema and xmllint (as root: apt-get install "
          "python3-jsonschema libxml2-utils)")
    sys.exit(SKIPPED)

FOOTER = bytes(8) + b"TRUEVISION-XFILE.\0"


def tga(image_type=2, pixel_bytes=12, footer=True):
    """A 2 x 2 24-bit TGA file: its header, pixel_bytes bytes of pixels, the 2.0 footer or not."""
    header = bytes([0, 0, image_type, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0])
    return header + bytes(pixel_bytes) + (FOOTER if footer else b"")


# The files, in the order they are given: the name's bytes, the file, what the check finds.
FILES = [
    (b"plain.tga", tga(), None),
    (b"old, 100%: a.tga", tga(footer=False), ("notice", "tga-no-footer")),
    (b"line\nbreak\r.tga", tga(image_type=7), ("warning", "tga-image-type-undefined")),
    (b"bad\xff<&>\"'.tga", tga(pixel_bytes=3, footer=False), ("error", "larger-than-file")),
    (b"ctl\x01.tga", tga(), None),
]


def shown(name):
    """The name as UTF-8 text, a byte that is not UTF-8 as U+FFFD."""
    return name.decode("utf-8", errors="replace")


def run(dump, args):
    done = subprocess.run([os.fsencode(dump), b"--check", b"--lang", b"en"] + args,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return done.returncode, done.stdout.decode("utf-8"), done.stderr.decode("utf-8")


# The runner's unescaping (actions/runner, ActionCommand): %25 last, so that an escaped percent
# sign never starts another escape.
def unescape(text, escapes):
    for escaped, character in escapes:
        text = text.replace(escaped, character)
    return text.replace("%25", "%")


DATA_ESCAPES = [("%0D", "\r"), ("%0A", "\n")]
PROPERTY_ESCAPES = DATA_ESCAPES + [("%3A", ":"), ("%2C", ",")]


def parse_command(line):
    """A workflow command as the runner parses it: ::name key=value,key=value::message."""
    if not line.startswith("::"):
        return None
    end = line.find("::", 2)
    if end < 0:
        return None
    info, message = line[2:end], line[end + 2:]
    name, _, rest = info.partition(" ")
    properties = {}
    for pair in filter(None, rest.split(",")):
        key, equals, value = pair.partition("=")
        if not equals:
            fail(f"a property without '=': {line!r}")
        properties[key] = unescape(value, PROPERTY_ESCAPES)
    return name, properties, unescape(message, DATA_ESCAPES)


def check_github(dump, names):
    for quiet in (False, True):
        status, out, _ = run(dump, [b"--format", b"github"] + ([b"--quiet"] if quiet else []) +
                             names)
        if status != 1:
            fail(f"--format github exited {status}")
        # A line ends at LF alone: a CR or LF of a name must never reach the output unescaped.
        lines = out.split("\n")
        if lines.pop() != "" or not lines.pop().startswith("5 files: 3 ok, 1 warn, 1 fail"):
            fail(f"--format github: no summary at the end:\n{out}")
        found = []
        for line in lines:
            command = parse_command(line)
            if command is None:
                fail(f"not a workflow command: {line!r}")
            name, properties, message = command
            if properties.get("line") != "1" or not message.startswith(properties["title"]):
                fail(f"properties {properties} and message {message!r} of {line!r}")
            found.append((properties["file"], name, properties["title"]))
        expected = [(shown(name), *finding) for name, _, finding in FILES if finding]
        if quiet:
            expected = [row for row in expected if row[1] != "notice"]
        if found != expected:
            fail(f"--format github{' --quiet' if quiet else ''}: {found} instead of {expected}")


def check_gitlab(dump, names, schemas, folder):
    report = os.path.join(folder, "codequality.json")
    status, out, err = run(dump, [b"--format", b"gitlab", b"-o", os.fsencode(report)] + names)
    if status != 1 or out != "" or not err.startswith("5 files: 3 ok, 1 warn, 1 fail"):
        fail(f"--format gitlab exited {status}, wrote {out!r} and said {err!r}")
    with open(os.path.join(schemas, "gitlab-codequality.schema.json"), encoding="utf-8") as file:
        schema = json.load(file)
    with open(report, encoding="utf-8") as file:
        issues = json.load(file)
    errors = list(jsonschema.Draft202012Validator(schema).iter_errors(issues))
    if errors:
        fail(f"the Code Quality report: {errors[0].message} at {list(errors[0].path)}")
    severities = {"notice": "info", "warning": "major", "error": "critical"}
    expected = [(shown(name), severities[finding[0]], finding[1])
                for name, _, finding in FILES if finding]
    found = [(issue["location"]["path"], issue["severity"], issue["check_name"])
             for issue in issues]
    if found != expected:
        fail(f"--format gitlab: {found} instead of {expected}")
    if len({issue["fingerprint"] for issue in issues}) != len(issues):
        fail("two issues share a fingerprint")


def check_junit(dump, names, schemas, folder):
    report = os.path.join(folder, "junit.xml")
    status, out, _ = run(dump, [b"--junit", os.fsencode(report)] + names)
    if status != 1 or not out.startswith("ok   plain.tga\n"):
        fail(f"--junit exited {status}, or changed the lines:\n{out}")
    done = subprocess.run(["xmllint", "--noout", "--schema", os.path.join(schemas, "junit.xsd"),
                           report], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if done.returncode != 0:
        fail(f"the JUnit report does not validate:\n{done.stderr}")
    suite = ElementTree.parse(report).getroot().find("testsuite")
    if (suite.get("tests"), suite.get("failures")) != ("5", "1"):
        fail(f"the suite counts {suite.attrib}")
    cases = suite.findall("testcase")
    names_found = [case.get("name") for case in cases]
    names_expected = [shown(name).replace("\x01", "\\x01") for name, _, _ in FILES]
    if names_found != names_expected:
        fail(f"test cases {names_found} instead of {names_expected}")
    failures = [(case.get("name"), failure.get("type")) for case in cases
                for failure in case.findall("failure")]
    if failures != [(names_expected[3], "larger-than-file")]:
        fail(f"failures {failures}")
    output = cases[2].findtext("system-out") or ""
    if not output.startswith("warn tga-image-type-undefined at 0x2: "):
        fail(f"the warning's system-out: {output!r}")


def main():
    dump, schemas = (os.path.abspath(argument) for argument in sys.argv[1:3])
    with tempfile.TemporaryDirectory() as folder:
        images = os.path.join(folder, "images")
        os.mkdir(images)
        for name, data, _ in FILES:
            with open(os.path.join(os.fsencode(images), name), "wb") as file:
                file.write(data)
        os.chdir(images)  # the names as a repository's paths: relative, as given
        names = [name for name, _, _ in FILES]
        check_github(dump, names)
        check_gitlab(dump, names, schemas, folder)
        check_junit(dump, names, schemas, folder)
    print("github, gitlab and junit output: ok")


main()
