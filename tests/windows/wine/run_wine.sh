#!/bin/bash
# Runs one wine test of a Windows build of the plug-in. Usage: run_wine.sh TEST, with the
# environment that CTest sets: ZDA_WINE_ARCH (win64: wine64; win32: 32-bit wine, whose i386
# programs start natively or through qemu-i386, see scripts/setup-i386), ZDA_WINEPREFIX,
# ZDA_WINE_LOCALE_DIR, ZDA_WINE_DIR (the generated files, cases.txt, linux.txt),
# ZDA_WINE_PLUGIN, ZDA_WINE_HOST, ZDA_SCREENSHOT.
#   interface          the host's checks of the interface and of Windows path forms
#   analysis-parity    the host's account of every file of the comparison set (cases.txt)
#                      equals the Linux build's
#   dialog             the version dialog on an Xvfb screen, with a screenshot
#   stack-cleanup      (win32) every export removes its own arguments from the stack, measured
#   zda-dump-parity    the Windows zda-dump (ZDA_DUMP_WINDOWS) under wine gives the same raw
#                      blocks and reports as the Linux one (ZDA_DUMP_LINUX) for every file but
#                      the corpus's
#   zda-dump-names     the Windows zda-dump, on a Western system, opens and shows a file whose
#                      name holds characters outside the ANSI code page
#   zda-dump-arguments the Windows zda-dump's command line: wildcards, slashes, --name for
#                      standard input, -o naming an input (zda_dump_arguments.sh)
#   zda-dump-check     the Windows zda-dump's --check and its worker processes against the Linux
#                      one, and a crash and a hang of the test plug-in (zda_dump_check.sh)
#   zda-dump-workers   the Windows zda-dump ended hard while its workers hang leaves none of
#                      them running (zda_dump_workers.sh)
# Without the build's wine (or, for the dialog, Xvfb and ImageMagick) the test is skipped
# (exit 77); under CI=true it fails instead.
set -euo pipefail

test_name=$1
SKIPPED=77
# Generous for a slow machine, short enough to end a hung wine.
WINE_TIMEOUT=240

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

missing() {
  if [[ ${CI:-} == true ]]; then
    fail "$* (required when CI=true)"
  fi
  echo "SKIPPED: $*"
  exit "$SKIPPED"
}

# The first of the names that is an executable, a bare name looked up on PATH.
first_executable() {
  local candidate
  for candidate in "$@"; do
    if [[ $candidate == */* ]]; then
      if [[ -x $candidate ]]; then
        echo "$candidate"
        return 0
      fi
    elif command -v "$candidate" 2>/dev/null; then
      return 0
    fi
  done
  return 1
}

require() {
  local tool=$1 package=$2
  first_executable "$tool" >/dev/null ||
    missing "$tool is not installed (as root: apt-get install $package)"
}

arch=${ZDA_WINE_ARCH:-win64}
case $arch in
  win64)
    wine=$(first_executable wine64 /usr/lib/wine/wine64 /usr/lib64/wine/wine64) ||
      missing "wine64 is not installed (as root: apt-get install wine64)"
    ;;
  win32)
    # The 32-bit loader itself: /usr/bin/wine would choose between the two.
    wine=$(first_executable /usr/lib/wine/wine /usr/lib/i386-linux-gnu/wine/wine) ||
      missing "32-bit wine is not installed (as root: scripts/setup-i386)"
    timeout "$WINE_TIMEOUT" "$wine" --version >/dev/null 2>&1 ||
      missing "$wine does not start: this kernel runs no i386 programs and no binfmt_misc entry hands them to qemu-i386 (as root: scripts/setup-i386)"
    ;;
  *) fail "unknown ZDA_WINE_ARCH $arch" ;;
esac
wine_dir=$(dirname "$wine")
# A 64-bit server serves 32-bit wine as well, and runs natively where the clients are emulated.
wineserver=$(first_executable "$wine_dir/wineserver64" "$wine_dir/wineserver" \
  "$wine_dir/wineserver32" wineserver64 wineserver) ||
  missing "wineserver is not installed (as root: apt-get install wine64)"

export WINEPREFIX=$ZDA_WINEPREFIX
export WINEDEBUG=-all
export WINEARCH=$arch
# No Mono or Gecko: nothing here needs them, and their installers would ask on the screen.
export WINEDLLOVERRIDES="mscoree,mshtml="

# The plug-in's hosts run on Japanese Windows, whose ANSI code page (932) holds the beta of the
# dialog's version line. Wine takes its code page from the Unix locale, made in the build tree
# from the system's locale sources and given to wine alone.
LOCALE=ja_JP.UTF-8
run_wine() {
  timeout "$WINE_TIMEOUT" env "LOCPATH=$ZDA_WINE_LOCALE_DIR" "LC_ALL=$LOCALE" "$wine" "$@"
}

prepare_locale() {
  [[ -f $ZDA_WINE_LOCALE_DIR/$LOCALE/LC_CTYPE ]] && return
  [[ -f /usr/share/i18n/locales/ja_JP ]] ||
    missing "the locale sources are not installed (as root: apt-get install locales)"
  mkdir -p "$ZDA_WINE_LOCALE_DIR"
  localedef -i ja_JP -f UTF-8 "$ZDA_WINE_LOCALE_DIR/$LOCALE" || fail "localedef failed"
}

# The path wine gives a file of this machine: drive Z: is the root of the file system.
windows_path() {
  local path=$1
  printf 'Z:%s' "${path//\//\\}"
}

stop_wine() {
  "$wineserver" -k >/dev/null 2>&1 || true
}

set_registry() {
  local key=$1 name=$2 value=$3
  run_wine reg add "$key" /v "$name" /t REG_SZ /d "$value" /f >/dev/null 2>&1 ||
    fail "could not set $name in $key"
}

# The prefix is made on first use, inside the build tree; drive P: is mapped onto the
# generated files so that the host can name them by a drive letter of their own.
prepare_prefix() {
  mkdir -p "$(dirname "$WINEPREFIX")"
  exec 9>"$WINEPREFIX.lock"
  flock 9
  if [[ ! -f $WINEPREFIX/system.reg ]]; then
    echo "== creating the wine prefix $WINEPREFIX"
    local started=$SECONDS
    run_wine wineboot --init >/dev/null 2>&1 || fail "wineboot could not create the prefix"
    # Wine draws the windows' frames and captions itself, as no window manager runs on Xvfb;
    # the dialog's Japanese font is drawn with the IPA font that stands in for it.
    set_registry 'HKCU\Software\Wine\X11 Driver' Managed N
    set_registry 'HKCU\Software\Wine\Fonts\Replacements' 'ＭＳ Ｐゴシック' IPAPGothic
    set_registry 'HKCU\Software\Wine\Fonts\Replacements' 'MS UI Gothic' IPAPGothic
    timeout "$WINE_TIMEOUT" "$wineserver" -w || true
    echo "== prefix made in $((SECONDS - started)) s"
  fi
  ln -sfn "$ZDA_WINE_DIR/files" "$WINEPREFIX/dosdevices/p:"
  flock -u 9
}

run_host() {
  run_wine "$ZDA_WINE_HOST" "$@"
}

test_interface() {
  run_host checks "$(windows_path "$ZDA_WINE_PLUGIN")" "$(windows_path "$ZDA_WINE_DIR/files")" "P:"
}

# Both accounts are text; a difference is shown as a diff of the two.
compare_accounts() {
  local expected=$1 actual=$2 what=$3
  if ! cmp -s "$expected" "$actual"; then
    diff -u "$expected" "$actual" | head -n 80 >&2 || true
    fail "$what differs between Linux ($expected) and Windows ($actual)"
  fi
}

test_analysis_parity() {
  local expected=$ZDA_WINE_DIR/linux.txt actual=$ZDA_WINE_DIR/windows.txt
  rm -f "$actual"
  run_host outcomes "$(windows_path "$ZDA_WINE_PLUGIN")" \
    "$(windows_path "$ZDA_WINE_DIR/cases.txt")" "$(windows_path "$ZDA_WINE_DIR/files")" \
    "$(windows_path "$actual")"
  compare_accounts "$expected" "$actual" "the plug-in's account of the files"
  echo "PASS: $(grep -c '^== ' "$expected") files give the same bytes on Windows and Linux"
}

# One zda-dump's account of every file: exit status, raw block and raw report in hexadecimal.
# The corpus of real files goes through the plug-in in the host's one process (analysis-parity);
# here each file costs two wine processes, so it takes the generated files and the samples.
dump_account() {
  local name path status mode
  while IFS= read -r name; do
    [[ -n $name && $name != corpus/* ]] || continue
    path=$ZDA_WINE_DIR/files/$name
    echo "== $name"
    for mode in --raw --raw-report; do
      status=0
      "$@" "$mode" "$path" >"$ZDA_WINE_DIR/dump.out" 2>/dev/null || status=$?
      echo "$mode exit $status"
      od -An -tx1 -v "$ZDA_WINE_DIR/dump.out"
    done
  done <"$ZDA_WINE_DIR/cases.txt"
}

# zda-dump for Windows takes the file by its Windows path.
windows_dump() {
  local mode=$1 path=$2
  run_wine "$ZDA_DUMP_WINDOWS" "$mode" "$(windows_path "$path")"
}

test_zda_dump_parity() {
  local expected=$ZDA_WINE_DIR/zda-dump-linux.txt actual=$ZDA_WINE_DIR/zda-dump-windows.txt
  # One wine server for the many short runs.
  "$wineserver" -p
  dump_account "$ZDA_DUMP_LINUX" >"$expected"
  dump_account windows_dump >"$actual"
  # Two zda-dumps that fail alike on every file would agree without proving anything.
  grep -q -- '--raw exit 0' "$expected" || fail "the Linux zda-dump analysed none of the files"
  compare_accounts "$expected" "$actual" "zda-dump's raw output"
  echo "PASS: $(grep -c '^== ' "$expected") files give the same raw blocks and reports"
}

test_stack_cleanup() {
  run_host stack "$(windows_path "$ZDA_WINE_PLUGIN")" "$(windows_path "$ZDA_WINE_DIR/files")"
}

# Wine's default locale, not the Japanese one: its ANSI code page (1252) cannot hold the name.
run_wine_western() {
  timeout "$WINE_TIMEOUT" env "LC_ALL=C.UTF-8" "$wine" "$@"
}

test_zda_dump_names() {
  local source name_dir named out=$ZDA_WINE_DIR/names.out err=$ZDA_WINE_DIR/names.err status=0
  source=$ZDA_WINE_DIR/files/tga/complete.tga
  [[ -f $source ]] || fail "no $source among the generated files"
  name_dir=$ZDA_WINE_DIR/names
  rm -rf "$name_dir"
  mkdir -p "$name_dir"
  named=$name_dir/名前.tga
  cp "$source" "$named"
  # A server started in the Japanese locale would keep its code page for this run.
  stop_wine
  run_wine_western "$ZDA_DUMP_WINDOWS" --color=never "$(windows_path "$named")" \
    >"$out" 2>"$err" || status=$?
  [[ $status -eq 0 ]] || { cat "$err" >&2; fail "zda-dump.exe exited $status on 名前.tga"; }
  head -n 1 "$out" | grep -qF '名前.tga  (' || { head -n 3 "$out" >&2; fail "no UTF-8 name in the heading"; }
  grep -qF 'probe 2: TGA' "$out" || fail "the probe did not find the file"
  status=0
  run_wine_western "$ZDA_DUMP_WINDOWS" --probe "$(windows_path "$named")" >"$out" 2>"$err" ||
    status=$?
  # Text mode: the lines end in CR LF.
  [[ $status -eq 0 ]] && tr -d '\r' <"$out" | grep '^2 .*名前\.tga$' >/dev/null ||
    { cat "$out" "$err" >&2; fail "--probe did not answer 2 for 名前.tga"; }
  # A plug-in cut short is refused with a reason before LoadLibrary maps it.
  head -c 30000 "$ZDA_WINE_PLUGIN" >"$name_dir/cut.zda"
  status=0
  run_wine_western "$ZDA_DUMP_WINDOWS" --plugin "$(windows_path "$name_dir/cut.zda")" \
    "$(windows_path "$named")" >"$out" 2>"$err" || status=$?
  [[ $status -eq 2 ]] && grep -q 'past the end of the file' "$err" ||
    { cat "$err" >&2; fail "a cut plug-in gave exit $status"; }
  echo "PASS: 名前.tga analysed, probed and shown in wine's default locale; a cut plug-in refused"
}

# Inside the X server: the host shows the dialog and waits while the screen is photographed.
dialog_on_screen() {
  local markers=$ZDA_WINE_DIR/dialog-markers host_pid status=0 waited=0
  rm -rf "$markers" "$ZDA_SCREENSHOT"
  mkdir -p "$markers"
  run_host dialog "$(windows_path "$ZDA_WINE_PLUGIN")" "$(windows_path "$markers")" &
  host_pid=$!
  while [[ ! -e $markers/dialog-shown ]] && kill -0 "$host_pid" 2>/dev/null &&
    ((waited < 600)); do
    sleep 0.1
    waited=$((waited + 1))
  done
  if [[ -e $markers/dialog-shown ]]; then
    import -window root "$ZDA_SCREENSHOT" || echo "FAIL: import could not take the screenshot" >&2
    touch "$markers/screenshot-taken"
  fi
  wait "$host_pid" || status=$?
  [[ -s $ZDA_SCREENSHOT ]] || fail "no screenshot at $ZDA_SCREENSHOT"
  echo "screenshot: $ZDA_SCREENSHOT ($(identify -format '%wx%h' "$ZDA_SCREENSHOT"))"
  return "$status"
}

test_dialog() {
  # The dialog must meet the X server of this run, not one that a leftover wine still holds.
  stop_wine
  timeout "$WINE_TIMEOUT" xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" dialog-on-screen
}

source "$(dirname "${BASH_SOURCE[0]}")/zda_dump_arguments.sh"
source "$(dirname "${BASH_SOURCE[0]}")/zda_dump_check.sh"
source "$(dirname "${BASH_SOURCE[0]}")/zda_dump_workers.sh"

case $test_name in
  interface | analysis-parity | zda-dump-parity | zda-dump-names | zda-dump-arguments | \
    zda-dump-check | zda-dump-workers) ;;
  stack-cleanup) [[ $arch == win32 ]] || fail "stack-cleanup measures 32-bit calls only" ;;
  dialog)
    require xvfb-run xvfb
    require xauth xauth
    require import imagemagick
    ;;
  dialog-on-screen)
    dialog_on_screen
    exit
    ;;
  *) fail "unknown test $test_name" ;;
esac

trap stop_wine EXIT
prepare_locale
prepare_prefix
"test_${test_name//-/_}"
