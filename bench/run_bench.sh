#!/usr/bin/env bash
# Builds and runs the TGA benchmarks, then reads each run-length file once with
# `cat FILE > /dev/null` in the same run and prints how many times that read the analysis takes.
# Usage: bench/run_bench.sh [extra Google Benchmark flags]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
cmake --preset linux >/dev/null
cmake --build --preset linux --target tga_scan_bench >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
ZDA_BENCH_DIR="$work" build/linux/bench/tga_scan_bench \
  --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_out="$work/results.json" --benchmark_out_format=json "$@"

# The median real time of a benchmark, in milliseconds, from the JSON report (one field a line).
analysis_ms() {
  awk -v name="$1/real_time_median" '
    /"name":/ { gsub(/[",]/, "", $2); current = $2 }
    current == name && /"real_time":/ { gsub(/,/, "", $2); time = $2 }
    current == name && /"time_unit":/ {
      gsub(/[",]/, "", $2)
      factor = ($2 == "ns") ? 1e-6 : ($2 == "us") ? 1e-3 : ($2 == "s") ? 1e3 : 1
      printf "%.3f", time * factor
      exit
    }' "$work/results.json"
}

# The median of nine reads of the file by cat, in milliseconds, the process start included (the
# file is in the page cache by then). EPOCHREALTIME is read by the shell itself, so no clock
# program's start is counted.
cat_ms() {
  local times=() start end
  for _ in 1 2 3 4 5 6 7 8 9; do
    start=$EPOCHREALTIME
    cat "$1" >/dev/null
    end=$EPOCHREALTIME
    times+=("$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", (e - s) * 1000 }')")
  done
  printf '%s\n' "${times[@]}" | sort -g | awk 'NR == 5 { print }'
}

echo
printf '%-24s %12s %12s %8s\n' "file" "analysis ms" "cat ms" "ratio"
for pair in BM_RleOnePixelRuns:rle_one_pixel_runs.tga BM_RlePhoto:rle_photo.tga; do
  bench="${pair%%:*}"
  file="$work/${pair#*:}"
  analysis="$(analysis_ms "$bench")"
  read_once="$(cat_ms "$file")"
  ratio="$(awk -v a="$analysis" -v c="$read_once" 'BEGIN { printf "%.2f", a / c }')"
  printf '%-24s %12s %12s %8s\n' "${pair#*:}" "$analysis" "$read_once" "$ratio"
done
