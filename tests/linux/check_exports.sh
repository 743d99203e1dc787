#!/bin/bash
# The Linux plug-in exports exactly its six entry points and the five local-memory functions
# that hosts use to read and free the blocks they receive. Usage: check_exports.sh NM PLUGIN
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
