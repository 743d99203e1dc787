#!/usr/bin/env bash
# The pages of zda-dump --html from this build are byte for byte those of the native Linux build,
# whose pages the browser test checks: the samples in both languages and with every choice of
# bytes, and every file of the corpus (when present), broken ones too.
#
#   compare_pages.sh ZDA_DUMP LINUX_ZDA_DUMP SAMPLES_DIR OUT_DIR [CORPUS_DIR]
set -euo pipefail
dump=$1 reference=$2 samples=$3 out=$4 corpus=${5:-}

[[ -x $reference ]] ||
  { echo "FAIL: no $reference: build the native Linux tree first (preset linux)" >&2; exit 1; }
rm -rf "$out"
mkdir -p "$out/this" "$out/linux"

failures=0
pages=0
# One page from each program, with the same options and the same path, compared.
compare() {
  local name=$1
  shift
  local status=0 reference_status=0
  "$dump" --html "$@" -o "$out/this/$name.html" 2>"$out/this/$name.err" || status=$?
  "$reference" --html "$@" -o "$out/linux/$name.html" 2>"$out/linux/$name.err" ||
    reference_status=$?
  pages=$((pages + 1))
  if [[ $status != "$reference_status" ]]; then
    echo "FAIL: $name: exit status $status, the Linux build's $reference_status ($*)"
    failures=$((failures + 1))
  elif ! cmp -s "$out/this/$name.html" "$out/linux/$name.html"; then
    echo "FAIL: $name: the page differs from the Linux build's ($*):"
    cmp "$out/this/$name.html" "$out/linux/$name.html" || true
    failures=$((failures + 1))
  fi
}

compare sample-en --lang en "$samples/sample.tga"
compare sample-ja --lang ja "$samples/sample.tga"
compare sample-all --lang en --html-bytes all "$samples/sample.tga"
compare sample-windows --lang en --html-bytes windows "$samples/sample.tga"
compare sample-ras --lang ja "$samples/sample.ras"
if [[ -n $corpus && -d $corpus ]]; then
  index=0
  while IFS= read -r -d '' file; do
    index=$((index + 1))
    compare "corpus-$index" --lang en "$file"
  done < <(find "$corpus" -type f ! -name '*.md' -print0 | sort -z)
fi

if [[ $failures -ne 0 ]]; then
  echo "$failures of $pages pages differ; both builds' pages are in $out"
  exit 1
fi
echo "PASS: $pages pages byte for byte the Linux build's"
