# zda-dump.exe's workers end with it, sourced by run_wine.sh (test zda-dump-workers): once both
# workers of --check -j 2 hang in the test plug-in, on files named so and with no time limit, a
# Windows program ends zda-dump.exe hard (TerminateProcess) and then finds no zda-dump.exe left.
# Nothing but the end of the parent can end such a worker: the job that holds the workers, closed
# with its last handle, does. (A worker still waiting for its first file would end by itself, its
# input broken: the plug-in tells when each worker hangs.)

# Each wait gives up after this many seconds.
WORKERS_WAIT=6

# Waits for the plug-in's marks of count hanging processes in folder.
wait_for_hangs() {
  local folder=$1 count=$2 tenths=0
  until (($(find "$folder" -type f | wc -l) >= count)); do
    ((tenths < WORKERS_WAIT * 10)) || return 1
    sleep 0.1
    tenths=$((tenths + 1))
  done
}

test_zda_dump_workers() {
  local dir=$ZDA_WINE_DIR/workers real dump_pid status=0
  [[ -f $ZDA_WINE_DIR/files/tga/small.tga ]] || fail "no tga/small.tga among the generated files"
  rm -rf "$dir"
  mkdir -p "$dir/hanging"
  # Two files a worker: each worker takes two at a time, and hangs on its first.
  local name names=(hang-1.tga hang-2.tga hang-3.tga hang-4.tga)
  for name in "${names[@]}"; do cp "$ZDA_WINE_DIR/files/tga/small.tga" "$dir/$name"; done
  stop_wine
  "$wineserver" -p
  real=$(windows_path "$(dirname "$ZDA_DUMP_WINDOWS")/ZDA_IMG.zda")
  (cd "$dir" && ZDA_FAULT_REAL_PLUGIN=$real ZDA_FAULT_HANG_MARKERS=$(windows_path "$dir/hanging") \
    run_wine "$ZDA_DUMP_WINDOWS" --check --lang en -j 2 --timeout 0 \
    --plugin "$(windows_path "$ZDA_FAULT_PLUGIN_WINDOWS")" "${names[@]}") \
    >"$dir/check.out" 2>&1 &
  dump_pid=$!
  if wait_for_hangs "$dir/hanging" 2; then
    run_wine "$ZDA_WINE_PROCESSES" kill-parent zda-dump.exe 2 "$WORKERS_WAIT" \
      >"$dir/processes.out" 2>&1 || status=$?
    tr -d '\r' <"$dir/processes.out"
  else
    echo "the workers did not both hang within $WORKERS_WAIT s"
    status=1
  fi
  # Whatever is left, so that the run of zda-dump.exe ends now rather than at its time limit.
  ((status == 0)) || stop_wine
  wait "$dump_pid" || true
  ((status == 0)) || { cat "$dir/check.out" >&2; fail "zda-dump.exe's workers outlived it"; }
  echo "PASS: zda-dump.exe ended hard while its 2 workers hung in the plug-in; no worker left"
}
