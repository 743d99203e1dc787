# zda-dump.exe's command line as Windows gives it, sourced by run_wine.sh (test zda-dump-arguments):
# wildcards that the shell leaves to the program, paths typed with slashes, a --name outside the
# ANSI code page for standard input, and -o naming an input. Run in wine's default locale, whose
# ANSI code page (1252) cannot hold every name.

# Runs zda-dump.exe in folder with the rest of the arguments; stdout and stderr without CR.
arguments_dump() {
  local folder=$1
  shift
  arguments_status=0
  (cd "$folder" && run_wine_western "$ZDA_DUMP_WINDOWS" "$@") >"$ZDA_WINE_DIR/arguments.out" \
    2>"$ZDA_WINE_DIR/arguments.err" || arguments_status=$?
  tr -d '\r' <"$ZDA_WINE_DIR/arguments.out" >"$ZDA_WINE_DIR/arguments.stdout"
  tr -d '\r' <"$ZDA_WINE_DIR/arguments.err" >"$ZDA_WINE_DIR/arguments.stderr"
}

arguments_expect() {
  local status=$1 stdout=$2 stderr=$3 what=$4
  if [[ $arguments_status != "$status" || $(cat "$ZDA_WINE_DIR/arguments.stdout") != "$stdout" ||
    $(cat "$ZDA_WINE_DIR/arguments.stderr") != "$stderr" ]]; then
    echo "-- exit $arguments_status, stdout:" >&2
    cat "$ZDA_WINE_DIR/arguments.stdout" >&2
    echo "-- stderr:" >&2
    cat "$ZDA_WINE_DIR/arguments.stderr" >&2
    fail "$what: expected exit $status, stdout '$stdout', stderr '$stderr'"
  fi
}

test_zda_dump_arguments() {
  local files=$ZDA_WINE_DIR/files dir=$ZDA_WINE_DIR/arguments deep name
  [[ -f $files/tga/complete.tga && -f $files/ras/paletted_big.ras ]] ||
    fail "no tga/complete.tga or ras/paletted_big.ras among the generated files"
  rm -rf "$dir"
  mkdir -p "$dir/sub.tga"
  cp "$files/tga/complete.tga" "$dir/b.tga"
  cp "$files/tga/complete.tga" "$dir/a.tga"
  cp "$files/ras/paletted_big.ras" "$dir/c.ras"
  echo "not an image" >"$dir/notes.txt"
  stop_wine
  "$wineserver" -p

  # The zip's own example: the program expands the wildcards, in the order of the names, leaves
  # folders out, and keeps a pattern that matches nothing as typed (a file it cannot open).
  arguments_dump "$dir" --probe --lang en '*.tga' '*.ras' 'none*.tga'
  arguments_expect 1 $'2 a.tga\n2 b.tga\n1 c.ras' \
    $'none*.tga: [ZDA_PLUGIN] File open error!\n  file-not-opened: the file cannot be opened for reading (missing, a folder, a device, a pipe, or no permission)' \
    "--probe *.tga *.ras none*.tga"
  arguments_dump "$dir" --probe "$(windows_path "$dir")\\?.RAS"
  arguments_expect 0 "1 $(windows_path "$dir")\\c.ras" "" "--probe Z:\\...\\?.RAS"

  # Slashes are separators: the plug-in gets the name after the last one, not the whole path.
  arguments_dump "$dir" --color=never "sub.tga/../a.tga"
  [[ $arguments_status == 0 ]] && grep -qx 'File name       : a.tga' "$ZDA_WINE_DIR/arguments.stdout" ||
    { cat "$ZDA_WINE_DIR/arguments.stderr" >&2; fail "sub.tga/../a.tga was not read as a.tga"; }
  # A path of more than 260 characters typed with slashes keeps its .tga.
  deep=$dir
  while ((${#deep} < 260)); do deep=$deep/folder-of-a-long-path; done
  mkdir -p "$deep"
  cp "$files/tga/complete.tga" "$deep/deep.tga"
  name=Z:$deep/deep.tga
  arguments_dump "$dir" --color=never "$name"
  [[ $arguments_status == 0 ]] && grep -qx 'File name       : deep.tga' "$ZDA_WINE_DIR/arguments.stdout" ||
    { cat "$ZDA_WINE_DIR/arguments.stderr" >&2; fail "a ${#name}-character path with slashes"; }

  # Standard input copied under a --name outside the ANSI code page, and under one inside it.
  arguments_dump "$dir" --color=never --name 名前.tga - <"$dir/a.tga"
  [[ $arguments_status == 0 ]] && grep -q 'probe 2: TGA' "$ZDA_WINE_DIR/arguments.stdout" ||
    { cat "$ZDA_WINE_DIR/arguments.stderr" >&2; fail "--name 名前.tga gave exit $arguments_status"; }
  arguments_dump "$dir" --color=never --name café.tga - <"$dir/a.tga"
  [[ $arguments_status == 0 ]] && grep -qx 'File name       : café.tga' "$ZDA_WINE_DIR/arguments.stdout" ||
    { cat "$ZDA_WINE_DIR/arguments.stderr" >&2; fail "--name café.tga gave exit $arguments_status"; }

  # -o naming an input, by another spelling of its name, is refused and the input left whole.
  arguments_dump "$dir" --raw a.tga -o A.TGA
  [[ $arguments_status == 2 ]] && cmp -s "$dir/a.tga" "$files/tga/complete.tga" ||
    { cat "$ZDA_WINE_DIR/arguments.stderr" >&2; fail "-o A.TGA for a.tga gave exit $arguments_status"; }
  # -o replaces a file whole, leaves nothing beside it, and keeps a read-only file as it is.
  echo "what the file held" >"$dir/out.txt"
  arguments_dump "$dir" --probe a.tga -o out.txt
  [[ $arguments_status == 0 && $(tr -d '\r' <"$dir/out.txt") == "2 a.tga" ]] ||
    { cat "$ZDA_WINE_DIR/arguments.stderr" >&2; fail "-o out.txt gave exit $arguments_status"; }
  [[ -z $(find "$dir" -maxdepth 1 -name '.zda-dump-*') ]] || fail "-o left a file beside out.txt"
  echo "what the file held" >"$dir/read-only.txt"
  chmod a-w "$dir/read-only.txt"
  arguments_dump "$dir" --probe a.tga -o read-only.txt
  [[ $arguments_status == 2 && $(cat "$dir/read-only.txt") == "what the file held" ]] ||
    fail "-o read-only.txt gave exit $arguments_status"
  echo "PASS: wildcards expanded, slashes taken as separators, 名前.tga and café.tga read from standard input, -o refused for an input and a read-only file, and replacing a file whole"
}
