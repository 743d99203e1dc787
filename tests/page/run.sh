#!/bin/sh
# Runs the node tests of the page's script, given the folder of the page as built (host/page in
# the build folder). Exit status 77 (skipped) without node, except under CI=true.
if ! command -v node >/dev/null 2>&1; then
  if [ "${CI:-}" = true ]; then
    echo "FAILED: node is missing under CI" >&2
    exit 1
  fi
  echo "SKIPPED: node is missing (scripts/run-tests installs nodejs)"
  exit 77
fi
page_dir=${1:+$(cd "$1" && pwd)} || exit 1
cd "$(dirname "$0")" || exit 1
ZDA_PAGE_DIR="$page_dir" exec node --test ./*.test.js
