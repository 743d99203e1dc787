#!/bin/bash
# The Linux plug-in exports exactly its six entry points and the five local-memory functions
# that hosts use to read and free the blocks they receive.
# Usage: check_exports.sh NM PLUGIN [OBJDUMP]
set -euo pipefail

expected="LocalAlloc
LocalFree
LocalLock
LocalSize
LocalUnlock
ZDA_GetHeadAnalyzedData
ZDA_GetLastErrMsg
ZDA_GetPluginInfo
ZDA_IsSupported
ZDA_SetLanguage
ZDA_ShowVer"

actual=$("$1" -D --defined-only "$2" | awk '{ print $NF }' | LC_ALL=C sort)
if [[ $actual != "$expected" ]]; then
  echo "FAIL: exported symbols are" >&2
  echo "$actual" >&2
  exit 1
fi
echo "PASS: $(wc -l <<<"$actual") exports"

# With a third argument (OBJDUMP), the plug-in must also need no library but the C library: the
# C++ runtime stays out of every host that loads it.
if [[ $# -ge 3 ]]; then
  needed=$("$3" -p "$2" | awk '$1 == "NEEDED" { print $2 }')
  if [[ $needed != "libc.so.6" ]]; then
    echo "FAIL: the plug-in needs" >&2
    echo "$needed" >&2
    exit 1
  fi
  echo "PASS: needs libc.so.6 only"
fi
