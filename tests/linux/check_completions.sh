#!/bin/bash
# The completion files offer exactly the long options that zda-dump --help lists, and the values
# of --color and --lang; run by their shells (bash with bash-completion, zsh for its syntax, fish),
# they offer .tga and .ras files before the others. Usage: check_completions.sh ZDA_DUMP
# COMPLETIONS_DIR. A missing shell is skipped with a message, except under CI=true.
set -euo pipefail

zda_dump=$1
dir=$(cd "$2" && pwd)
status=0

# The options of the help's option lines ("  --json ...", "  -h,--help ...").
help_options=$("$zda_dump" --help | sed -nE 's/^ +(-[a-zA-Z0-9],)?(--[a-z][a-z-]*).*/\2/p' | sort -u)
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

missing() {
  if [[ ${CI:-} == true ]]; then
    echo "FAIL: $* (required when CI=true)" >&2
    status=1
  else
    echo "SKIPPED: $*"
  fi
}

# What each shell offers for "zda-dump " in a folder with an image, another file and a folder.
files=$(mktemp -d)
trap 'rm -rf "$files"' EXIT
touch "$files/notes.txt" "$files/photo.TGA" "$files/raster.ras"
mkdir "$files/sub"
expect_order() {
  local shell=$1 offered=$2
  if [[ $offered != "photo.TGA raster.ras "* ]]; then
    echo "FAIL: $shell offers \"$offered\", not the images first" >&2
    status=1
  fi
}
bash_completion=/usr/share/bash-completion/bash_completion
if [[ -f $bash_completion ]]; then
  offered=$(cd "$files" && bash -c "source $bash_completion; source '$dir/zda-dump.bash'
    COMP_WORDS=(zda-dump ''); COMP_CWORD=1; COMP_LINE='zda-dump '; COMP_POINT=9; _zda_dump
    printf '%s\n' \"\${COMPREPLY[@]}\" | sort | tr '\n' ' '")
  expect_order bash "$offered"
else
  missing "bash-completion is not installed (as root: apt-get install bash-completion)"
fi
if command -v fish >/dev/null; then
  fish --no-execute "$dir/zda-dump.fish" || status=1
  offered=$(cd "$files" && fish -c "source '$dir/zda-dump.fish'; complete -C'zda-dump '" | tr '\n' ' ')
  expect_order fish "$offered"
  [[ $(fish -c "source '$dir/zda-dump.fish'; complete -C'zda-dump --lang '" | cut -f1 | tr '\n' ' ') == "en ja " ]] ||
    { echo "FAIL: fish does not offer en and ja for --lang" >&2; status=1; }
else
  missing "fish is not installed (as root: apt-get install fish)"
fi
if command -v zsh >/dev/null; then
  zsh -n "$dir/_zda-dump" || status=1
else
  missing "zsh is not installed (as root: apt-get install zsh)"
fi

[[ $status == 0 ]] && echo "PASS: $(wc -w <<<"$help_options") long options in --help and in each completion file"
exit "$status"
