#!/bin/bash
# The completion files offer exactly the long options that zda-dump --help lists, and the values
# of --color and --lang. Usage: check_completions.sh ZDA_DUMP COMPLETIONS_DIR
set -euo pipefail

zda_dump=$1
dir=$2
status=0

# The options of the help's option lines ("  --json ...", "  -h,--help ...").
help_options=$("$zda_dump" --help | sed -nE 's/^ +(-[a-zA-Z],)?(--[a-z][a-z-]*).*/\2/p' | sort -u)
[[ -n $help_options ]] || { echo "FAIL: no options in zda-dump --help" >&2; exit 1; }

check() {
  local file=$1 options=$2
  if [[ $options != "$help_options" ]]; then
    echo "FAIL: $file offers other long options than zda-dump --help:" >&2
    diff <(echo "$help_options") <(echo "$options") >&2 || true
    status=1
  fi
  for values in 'auto always never' 'en ja'; do
    grep -q "$values" "$dir/$file" || {
      echo "FAIL: $file does not offer $values" >&2
      status=1
    }
  done
  grep -Eq 'tga.*ras' "$dir/$file" || {
    echo "FAIL: $file does not offer .tga and .ras files" >&2
    status=1
  }
}

check zda-dump.bash "$(grep -Eo -- '--[a-z][a-z-]*' "$dir/zda-dump.bash" | sort -u)"
check _zda-dump "$(grep -Eo -- '--[a-z][a-z-]*' "$dir/_zda-dump" | sort -u)"
check zda-dump.fish "$(sed -nE '/^complete /s/.* -l ([a-z][a-z-]*).*/--\1/p' "$dir/zda-dump.fish" | sort -u)"
bash -n "$dir/zda-dump.bash" || status=1

[[ $status == 0 ]] && echo "PASS: $(wc -w <<<"$help_options") long options in --help and in each completion file"
exit "$status"
