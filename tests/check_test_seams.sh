#!/bin/bash
# The plug-in that ships holds no test machinery: no fault counters, no seek or skip counters,
# no dialog doubles. Lists the symbols of a binary and looks for the names of that machinery.
# With "absent" every name must be missing (a shipped plug-in); with "present" some must be
# found, which shows that the names still match the machinery (the testing variant's library).
# Usage: check_test_seams.sh NM FILE absent|present
set -euo pipefail
nm=$1
file=$2
expect=$3

machinery='seam::|FaultCounters|ResetFaults|FailAllocationAt|RefuseSeek|RefuseRead|RefuseAllocation'
machinery+='|SeeksBefore|CountSeeks|SkipWalked|ConsumeSeekFault|ReadFaultCovers|GetFileFaults'
machinery+='|AllocationCounters|DialogDoubles'

symbols=$("$nm" -C "$file" 2>/dev/null || true)
if [[ -z $symbols ]]; then
  echo "FAIL: $file has no symbol table to look at" >&2
  exit 1
fi
found=$(grep -E "$machinery" <<<"$symbols" || true)
case $expect in
  absent)
    if [[ -n $found ]]; then
      echo "FAIL: $file holds test machinery:" >&2
      echo "$found" >&2
      exit 1
    fi
    echo "PASS: none of $(wc -l <<<"$symbols") symbols of $(basename "$file") is test machinery"
    ;;
  present)
    if [[ -z $found ]]; then
      echo "FAIL: $file holds none of the test machinery the check looks for" >&2
      exit 1
    fi
    echo "PASS: the check finds $(wc -l <<<"$found") symbols of test machinery in $(basename "$file")"
    ;;
  *)
    echo "usage: check_test_seams.sh NM FILE absent|present" >&2
    exit 2
    ;;
esac
