#!/bin/bash
# Checks the release files in dist/ (scripts/package): lintian on the .deb; the .deb unpacked into
# a scratch root, its zda-dump run on the samples with no other plug-in reachable; each zip
# unpacked and its zda-dump.exe run on the samples under wine (wine64, and 32-bit wine in the
# win32 build's prefix), its raw output compared with the .deb's zda-dump; the 32-bit zip's DLL
# put through the static checks of the Windows builds. Prints each package's file list. Without
# lintian, wine or a MinGW toolchain the check that needs it is skipped with a message; under
# CI=true that fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

missing() {
  [[ ${CI:-} == true ]] && fail "$* (required when CI=true)"
  echo "SKIPPED: $*"
}

# Exactly one file matches.
only() {
  [[ $# == 1 && -f $1 ]] || fail "expected one file, found: $*"
  echo "$1"
}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/zda-packages-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
samples=("$root"/samples/*.tga "$root"/samples/*.ras)

# --- the .deb -------------------------------------------------------------------------------
deb=$(only dist/zda-dump_*.deb)
echo "== $deb"
dpkg-deb --info "$deb" | sed -n '/Package:/,$p'
dpkg-deb --contents "$deb"

if command -v lintian >/dev/null; then
  echo "== lintian $deb"
  # lintian's own exit status is left aside: errors and warnings are counted below.
  lintian --display-info --pedantic "$deb" >"$scratch/lintian.txt" 2>&1 || true
  cat "$scratch/lintian.txt"
  if grep -E '^[EW]: ' "$scratch/lintian.txt"; then
    fail "lintian reports errors or warnings"
  fi
  echo "PASS: lintian, no error and no warning"
else
  missing "lintian is not installed (as root: apt-get install lintian)"
fi

# Everything belongs to root; programs and folders 0755, other files 0644.
bad_modes=$(dpkg-deb --contents "$deb" | awk '
  $2 != "root/root" { print "owner", $0 }
  /^d/ && $1 != "drwxr-xr-x" { print "mode", $0 }
  /^-/ && $6 ~ /\/usr\/bin\// && $1 != "-rwxr-xr-x" { print "mode", $0 }
  /^-/ && $6 !~ /\/usr\/bin\// && $1 != "-rw-r--r--" { print "mode", $0 }')
[[ -z $bad_modes ]] || fail "owners or modes in the .deb:
$bad_modes"

deb_root=$scratch/deb
dpkg -x "$deb" "$deb_root"
zda_dump=$deb_root/usr/bin/zda-dump
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)
plugin=$deb_root/usr/lib/$multiarch/zda-img/ZDA_IMG.zda
[[ -f $plugin ]] || fail "no plug-in at usr/lib/$multiarch/zda-img/ZDA_IMG.zda"
# No ZDA_PLUGIN, nothing next to the program: only the installed place can hold the plug-in.
run_deb_dump() { env -u ZDA_PLUGIN "$zda_dump" "$@"; }
run_deb_dump --version | tee "$scratch/version.txt"
grep -qxF "plug-in $plugin" "$scratch/version.txt" || fail "the unpacked zda-dump did not load $plugin"
run_deb_dump --lang en "${samples[@]}" >"$scratch/tree.txt" || fail "the unpacked zda-dump failed on the samples"
grep -q "every byte is covered by exactly one item" "$scratch/tree.txt" || fail "no coverage in the output"
run_deb_dump --lang en --raw --name sample.tga - <"$root/samples/sample.tga" >"$scratch/stdin.block"
run_deb_dump --lang en --raw "$root/samples/sample.tga" >"$scratch/file.block"
cmp -s "$scratch/stdin.block" "$scratch/file.block" || fail "standard input and the file differ"
# grep reads to the end (no -q): a reader that leaves early ends zcat with SIGPIPE, which
# pipefail takes for a failure.
zcat "$deb_root/usr/share/man/man1/zda-dump.1.gz" | grep '^\.SH' >/dev/null || fail "no man page"
# What a user reads on, as the repository holds it: the README's links lead to the guide.
for document in README.md CHANGELOG.md doc/guide.md doc/plugin.md; do
  installed=$deb_root/usr/share/doc/zda-dump/$(basename "$document").gz
  zcat "$installed" 2>/dev/null | cmp -s - "$root/$document" || fail "no $document in the .deb as it is here"
done
run_deb_dump --check --lang en "${samples[@]}" >"$scratch/check.txt" || fail "--check failed on the samples"
grep -q '^2 files: 2 ok, 0 warn, 0 fail in ' "$scratch/check.txt" || fail "no --check summary"
# The schemas it ships hold for what it writes.
schemas=$deb_root/usr/share/zda-dump
for schema in zda-dump.schema.json zda-dump-check.schema.json; do
  [[ -s $schemas/$schema ]] || fail "no /usr/share/zda-dump/$schema in the .deb"
done
if /usr/bin/python3 -c 'import jsonschema' 2>/dev/null; then
  run_deb_dump --json "${samples[@]}" >"$scratch/documents.json"
  run_deb_dump --check --json "${samples[@]}" >"$scratch/check.json"
  /usr/bin/python3 - "$schemas" "$scratch" <<'PYTHON' || fail "the output does not match the schemas of the .deb"
import json, sys, jsonschema
schemas, scratch = sys.argv[1:]
for schema, output in [("zda-dump.schema.json", "documents.json"),
                       ("zda-dump-check.schema.json", "check.json")]:
    validator = jsonschema.Draft202012Validator(json.load(open(f"{schemas}/{schema}")))
    for line in open(f"{scratch}/{output}"):
        validator.validate(json.loads(line))
PYTHON
else
  missing "python3-jsonschema is not installed: the schemas of the .deb were not used"
fi
echo "PASS: the unpacked .deb analyses the samples with its own plug-in, from files and from stdin"

# --- the zips -------------------------------------------------------------------------------
# Both texts of a zip use CR LF on every line.
check_texts() {
  local dir=$1 text
  for text in README.txt LICENSE.txt; do
    [[ -s $dir/$text ]] || fail "no $text in the zip"
    if grep -q $'[^\r]$' "$dir/$text" || grep -qx '' "$dir/$text"; then
      fail "$text has lines without CR LF"
    fi
  done
}

# The JSON Schemas, as the repository holds them.
check_schemas() {
  local dir=$1 schema
  for schema in zda-dump.schema.json zda-dump-check.schema.json; do
    cmp -s "$dir/schemas/$schema" "$root/schemas/$schema" || fail "no schemas/$schema in the zip"
  done
}

# Lists and unpacks a zip into dir; it holds one folder named like itself.
unzip_into() {
  local zip=$1 dir=$2
  unzip -l "$zip"
  mkdir -p "$dir"
  unzip -q "$zip" -d "$dir"
}

# The samples under wine, through the wine test's zda-dump comparison: every raw block and report
# of the zip's zda-dump.exe equals the unpacked .deb's. arch is win32 or win64, whose build tree
# holds the wine prefix.
compare_with_deb() {
  local arch=$1 dir=$2 wine_dir=$scratch/wine-$1 status=0
  mkdir -p "$wine_dir/files"
  cp "${samples[@]}" "$wine_dir/files/"
  (cd "$wine_dir/files" && ls) >"$wine_dir/cases.txt"
  env -u ZDA_PLUGIN ZDA_WINE_ARCH="$arch" ZDA_WINEPREFIX="$root/build/$arch/wineprefix" \
    ZDA_WINE_LOCALE_DIR="$root/build/$arch/wine-locale" ZDA_WINE_DIR="$wine_dir" \
    ZDA_DUMP_WINDOWS="$dir/zda-dump.exe" ZDA_DUMP_LINUX="$zda_dump" \
    bash tests/windows/wine/run_wine.sh zda-dump-parity || status=$?
  case $status in
    0) echo "PASS: the $arch zip's zda-dump.exe under wine gives the .deb's output" ;;
    77) missing "wine for $arch: the $arch zip was not run" ;;
    *) fail "the $arch zip's zda-dump.exe under wine" ;;
  esac
}

zip64=$(ls dist/zda-img-*-win64.zip 2>/dev/null || true)
if [[ -n $zip64 ]]; then
  echo "== $zip64"
  unzip_into "$zip64" "$scratch/win64"
  dir64=$scratch/win64/$(basename "$zip64" .zip)
  check_texts "$dir64"
  check_schemas "$dir64"
  compare_with_deb win64 "$dir64"
else
  missing "no 64-bit zip in dist/ (MinGW toolchain missing?)"
fi

zip32=$(ls dist/zda-img-*-win32.zip 2>/dev/null || true)
if [[ -n $zip32 ]]; then
  echo "== $zip32"
  unzip_into "$zip32" "$scratch/win32"
  dir32=$scratch/win32/$(basename "$zip32" .zip)
  check_texts "$dir32"
  check_schemas "$dir32"
  objdump=i686-w64-mingw32-objdump
  command -v "$objdump" >/dev/null || fail "$objdump is missing"
  dll=$dir32/ZDA_IMG.zda
  for check in "format PE32 pei-i386" exports stack-bytes imports \
    "resources $(command -v wrestool) $(command -v icotool) $root/src/plugin/plugin_info.h"; do
    read -r name arguments <<<"$check"
    # shellcheck disable=SC2086  # the arguments are words
    bash tests/windows/check_dll.sh "$name" "$dll" "$objdump" $arguments
  done
  "$objdump" -p "$dir32/zda-dump.exe" | grep 'DLL Name: lib' >/dev/null &&
    fail "zda-dump.exe imports a MinGW DLL"
  echo "PASS: the 32-bit zip's plug-in passes the checks of the Windows build"
  compare_with_deb win32 "$dir32"
else
  missing "no 32-bit zip in dist/ (MinGW toolchain missing?)"
fi

# --- the source archive ---------------------------------------------------------------------
source=$(ls dist/zda-img-*.tar.gz 2>/dev/null || true)
if [[ -n $source ]]; then
  echo "== $source"
  tar -tzf "$source" | sed -n '1,400p' | tee "$scratch/source.txt" | awk 'END { print NR " entries" }'
  grep -q '/LICENSE$' "$scratch/source.txt" || fail "no LICENSE in the source archive"
  grep -q '/CMakeLists.txt$' "$scratch/source.txt" || fail "no CMakeLists.txt in the source archive"
fi
# --- made again ----------------------------------------------------------------------------
# The same commit packaged again, seconds later, gives the same bytes: no time but
# SOURCE_DATE_EPOCH's is inside.
echo "== the packages made again"
mkdir -p "$scratch/first"
cp dist/* "$scratch/first/"
# (a time stamp of a member, a file or a zip entry counts whole seconds, or two)
sleep 2
bash scripts/package >"$scratch/package.log" 2>&1 ||
  { cat "$scratch/package.log"; fail "scripts/package failed the second time"; }
for file in "$scratch"/first/*; do
  name=$(basename "$file")
  cmp "$file" "dist/$name" || fail "$name differs when made again"
done
epoch=$(grep -m1 '^== packages of .* (SOURCE_DATE_EPOCH)$' "$scratch/package.log") ||
  fail "scripts/package did not say its SOURCE_DATE_EPOCH"
man_date=$(zcat "$deb_root/usr/share/man/man1/zda-dump.1.gz" | sed -nE 's/^\.TH .*"([0-9]{4}-[0-9]{2}-[0-9]{2})".*/\1/p')
[[ $epoch == "== packages of $man_date "* ]] ||
  fail "the man page's date ($man_date) is not SOURCE_DATE_EPOCH's: $epoch"
echo "PASS: $(ls "$scratch/first" | wc -l) files made again byte for byte, dated $man_date"
echo "PASS: packages checked"
