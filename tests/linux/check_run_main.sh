#!/bin/bash
# Usage: check_run_main.sh SOURCE_DIR SCRATCH_DIR. Runs scripts/run-main with options that take a
# value (-o, --output, --html-bytes, --name, after which a file would otherwise be counted) and
# checks that zda-dump got them, with the samples when no file is named.
set -euo pipefail
source_dir=$1
scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

run_main() {
  local status=0
  bash "$source_dir/scripts/run-main" "$@" 2>"$scratch/build.log" || status=$?
  if [[ $status != 0 ]]; then
    tail -n 20 "$scratch/build.log" >&2
    fail "run-main $* exited $status"
  fi
}

out=$scratch/out.txt
run_main -o "$out" --color never
grep -q '^samples/sample.tga  (' "$out" || fail "-o FILE: no tree of the samples in $out"
grep -q '^samples/sample.ras  (' "$out" || fail "-o FILE: no tree of sample.ras in $out"

run_main --json --output "$out" --lang en
[[ $(wc -l <"$out") == 2 ]] || fail "--output FILE: expected two JSON documents in $out"

run_main --html --html-bytes windows -o "$out" "$source_dir/samples/sample.tga"
grep -q '<html' "$out" || fail "--html-bytes VALUE: no page in $out"

run_main --raw --name sample.tga -o "$out" - <"$source_dir/samples/sample.tga"
cmp -s "$out" <("$source_dir/build/linux/zda-dump" --raw "$source_dir/samples/sample.tga") ||
  fail "--name NAME -: the raw block of standard input differs from the file's"

run_main --probe -o "$out" -- "$source_dir/samples/sample.ras"
[[ $(cat "$out") == "1 $source_dir/samples/sample.ras" ]] || fail "--: $(cat "$out")"
echo "PASS: run-main passes -o, --output, --html-bytes, --name and -- on to zda-dump"
