# bash completion for zda-dump                                             -*- shell-script -*-

_zda_dump() {
  local cur prev words cword
  _init_completion || return

  case $prev in
    --color)
      COMPREPLY=($(compgen -W 'auto always never' -- "$cur"))
      return
      ;;
    --lang)
      COMPREPLY=($(compgen -W 'en ja' -- "$cur"))
      return
      ;;
    --plugin)
      _filedir zda
      return
      ;;
    --html-bytes)
      COMPREPLY=($(compgen -W 'auto all windows' -- "$cur"))
      return
      ;;
    --as)
      COMPREPLY=($(compgen -W 'tga' -- "$cur"))
      return
      ;;
    -o | --output)
      _filedir html
      return
      ;;
    --picture)
      _filedir png
      return
      ;;
    --name)
      _filedir '@(tga|ras)'
      return
      ;;
    --files-from | --rules)
      _filedir
      return
      ;;
    --junit)
      _filedir xml
      return
      ;;
    --only)
      COMPREPLY=($(compgen -W 'ok warn fail warn,fail ok,warn' -- "$cur"))
      return
      ;;
    --format)
      COMPREPLY=($(compgen -W 'github gitlab' -- "$cur"))
      return
      ;;
    --report)
      _filedir '@(html|csv)'
      return
      ;;
    --pages)
      _filedir -d
      return
      ;;
    --fail-on)
      COMPREPLY=($(compgen -W 'fail warn' -- "$cur"))
      return
      ;;
    --shard | -j | --jobs | --timeout | --rule)
      return
      ;;
  esac

  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W '--help --json --raw --raw-report --html --html-bytes --picture --output --probe
      --check --recursive --follow --files-from --null --shard --jobs --timeout --fail-on
      --quiet --only --rule --rules --format --junit
      --summary --checksum --report --pages
      --color --lang --plugin --name --as --version' -- "$cur"))
    return
  fi

  # Image files (and folders) first; any file when no image file matches.
  _filedir '@(tga|TGA|ras|RAS)'
  local candidate
  for candidate in "${COMPREPLY[@]}"; do
    [[ -d $candidate ]] || return
  done
  COMPREPLY=()
  _filedir
} &&
  complete -F _zda_dump zda-dump
