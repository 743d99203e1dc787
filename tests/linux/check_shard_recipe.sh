#!/bin/bash
# The guide's recipe for sharding --check with GNU parallel, run as it stands there (the block
# after "<!-- shard recipe -->", with archive= pointing at the files given), merges into the lines
# of one run of zda-dump --check --json over the same list, and a summary with the same counts.
# Usage: check_shard_recipe.sh ZDA_DUMP GUIDE FOLDER... Needs parallel and jq: without them the
# test is skipped (exit 77), except under CI=true.
set -euo pipefail

zda_dump=$1
guide=$2
shift 2

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
missing() {
  [[ ${CI:-} == true ]] && fail "$* (required when CI=true)"
  echo "SKIPPED: $*"
  exit 77
}
command -v parallel >/dev/null || missing "GNU parallel is not installed (as root: apt-get install parallel)"
command -v jq >/dev/null || missing "jq is not installed (as root: apt-get install jq)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The folders, copied under one folder as the recipe's archive.
mkdir "$work/archive"
for folder in "$@"; do
  [[ -d $folder ]] && cp -r "$folder" "$work/archive/$(basename "$folder")"
done
mkdir "$work/bin"
ln -s "$(realpath "$zda_dump")" "$work/bin/zda-dump"
cp "$(dirname "$(realpath "$zda_dump")")/ZDA_IMG.zda" "$work/bin/"

recipe=$(awk '/^<!-- shard recipe -->$/ { found = 1; next }
  found && /^```sh$/ { inside = 1; next }
  inside && /^```$/ { exit }
  inside { print }' "$guide")
[[ $recipe == *"parallel "* && $recipe == *"--shard"* ]] || fail "no shard recipe in $guide"
recipe=$(sed "s|^archive=.*|archive=$work/archive|" <<<"$recipe")

cd "$work"
# The citation notice of GNU parallel goes to a home of its own.
HOME=$work PATH=$work/bin:$PATH bash -c "$recipe" || true
[[ -s checked.jsonl ]] || fail "the recipe wrote no checked.jsonl"
status=0
PATH=$work/bin:$PATH zda-dump --check --json --files-from list -0 >single.jsonl || status=$?
[[ $status == 1 ]] || fail "one run over the list exited $status, not 1 (the corpus holds failing files)"

without_seconds() { sed -E 's/,"seconds":[0-9.e+-]+//' "$1"; }
if ! diff <(without_seconds single.jsonl) <(without_seconds checked.jsonl) >diff.txt; then
  head -n 20 diff.txt >&2
  fail "the merged shards differ from one run"
fi
echo "PASS: 4 shards merged into the $(($(wc -l <single.jsonl) - 1)) lines and the summary of one run"
