# zda-dump.exe --check under wine64, sourced by run_wine.sh (test zda-dump-check): its worker
# processes (CreateProcessW, named pipes, a completion port) give the Linux zda-dump's lines for
# the generated files, in the list's order, with a list and with a walk of the folders; a worker
# that crashes or hangs, through the test plug-in that does so on request, costs only its file.

# Runs zda-dump.exe in the folder of the generated files; stdout without CR.
check_windows() {
  check_status=0
  (cd "$ZDA_WINE_DIR/files" && run_wine "$ZDA_DUMP_WINDOWS" "$@") >"$ZDA_WINE_DIR/check.out" \
    2>"$ZDA_WINE_DIR/check.err" || check_status=$?
  tr -d '\r' <"$ZDA_WINE_DIR/check.out" >"$ZDA_WINE_DIR/check.windows"
}

check_linux() {
  (cd "$ZDA_WINE_DIR/files" && "$ZDA_DUMP_LINUX" "$@") >"$ZDA_WINE_DIR/check.linux" 2>&1 || true
}

# Both outputs without the summary's time, which differs from run to run.
compare_checks() {
  local what=$1
  sed -i -E 's/ in [0-9.]+ s$//; s/"seconds":[0-9.e+-]+//' "$ZDA_WINE_DIR/check.linux" \
    "$ZDA_WINE_DIR/check.windows"
  compare_accounts "$ZDA_WINE_DIR/check.linux" "$ZDA_WINE_DIR/check.windows" "$what"
}

test_zda_dump_check() {
  local files=$ZDA_WINE_DIR/files list=$ZDA_WINE_DIR/files/check-list.txt
  [[ -d $files/tga && -d $files/ras ]] || fail "no tga/ and ras/ among the generated files"
  stop_wine
  "$wineserver" -p
  (cd "$files" && find tga ras -type f | LC_ALL=C sort) >"$list"

  # A list with / between folders: both programs show the paths as listed.
  check_linux --check --json --lang en -j2 --files-from check-list.txt
  check_windows --check --json --lang en -j2 --files-from check-list.txt
  [[ $check_status == 1 ]] || { cat "$ZDA_WINE_DIR/check.err" >&2; fail "--check --json exited $check_status"; }
  compare_checks "zda-dump --check --json"
  check_linux --check --lang en -j3 --files-from check-list.txt
  check_windows --check --lang en -j3 --files-from check-list.txt
  compare_checks "zda-dump --check"

  # A walk: the same files, each folder in the system's order, with \ after the folder given.
  check_linux --check --lang en -r tga ras
  check_windows --check --lang en -r tga ras
  sed -i '$d' "$ZDA_WINE_DIR/check.linux" "$ZDA_WINE_DIR/check.windows"
  sort -o "$ZDA_WINE_DIR/check.linux" "$ZDA_WINE_DIR/check.linux"
  sed 's|\\|/|' "$ZDA_WINE_DIR/check.windows" | sort >"$ZDA_WINE_DIR/check.walked"
  mv "$ZDA_WINE_DIR/check.walked" "$ZDA_WINE_DIR/check.windows"
  compare_accounts "$ZDA_WINE_DIR/check.linux" "$ZDA_WINE_DIR/check.windows" "zda-dump --check -r"

  # A wildcard that matches a folder stands for it, as a POSIX shell's would; a folder typed with /
  # joins its files with /, never mixing the separators.
  check_linux --check --lang en -r ras
  check_windows --check --lang en -r 'r?s'
  sed -i 's|\\|/|' "$ZDA_WINE_DIR/check.windows"
  sort -o "$ZDA_WINE_DIR/check.linux" "$ZDA_WINE_DIR/check.linux"
  sort -o "$ZDA_WINE_DIR/check.windows" "$ZDA_WINE_DIR/check.windows"
  compare_checks "zda-dump --check -r r?s"
  check_windows --check --lang en ./tga
  if grep -v ' files: ' "$ZDA_WINE_DIR/check.windows" | grep -q '\\'; then
    cat "$ZDA_WINE_DIR/check.windows" >&2
    fail "zda-dump --check ./tga mixed the separators"
  fi

  # A crash and a hang in the plug-in: their files fail, the others keep their lines and order.
  cp "$files/tga/small.tga" "$files/crash.tga"
  cp "$files/tga/small.tga" "$files/hang.tga"
  local real
  real=$(windows_path "$(dirname "$ZDA_DUMP_WINDOWS")/ZDA_IMG.zda")
  ZDA_FAULT_REAL_PLUGIN=$real check_windows --check --lang en -j2 --timeout 2 \
    --plugin "$(windows_path "$ZDA_FAULT_PLUGIN_WINDOWS")" tga/small.tga crash.tga hang.tga \
    tga/small.tga
  rm -f "$files/crash.tga" "$files/hang.tga"
  local expected small="ok   tga/small.tga: tga-no-footer (info): no TGA 2.0 footer: a file of the original TGA format"
  expected=$(printf '%s\n' "$small" \
    "fail crash.tga: analysis-crashed: the process analysing the file ended without an answer: exception 0xC0000005" \
    "fail hang.tga: analysis-timed-out: the analysis took longer than 2 s and was stopped (--timeout)" \
    "$small" "4 files: 2 ok, 0 warn, 2 fail")
  [[ $check_status == 1 && $(sed -E 's/ in [0-9.]+ s$//' "$ZDA_WINE_DIR/check.windows") == "$expected" ]] || {
    cat "$ZDA_WINE_DIR/check.windows" "$ZDA_WINE_DIR/check.err" >&2
    fail "a crash and a hang under --check gave exit $check_status"
  }
  echo "PASS: $(wc -l <"$list") files checked alike on Windows and Linux, listed and walked; a crash and a hang isolated"
}
