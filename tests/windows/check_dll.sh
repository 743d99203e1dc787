#!/bin/bash
# Checks one property of a built Windows plug-in from this machine, with the mingw binutils and
# icoutils. Usage: check_dll.sh CHECK DLL OBJDUMP [more arguments of the check]
#   format MAGIC FORMAT   the PE magic ("PE32" or "PE32+") and the objdump file format
#   exports               exactly the six names, undecorated, ordinals 1 to 6 alphabetical
#   stack-bytes           each export of the 32-bit DLL returns with its stdcall byte count
#   imports               only Windows system DLLs
#   resources WRESTOOL ICOTOOL NOTICE_HEADER
#                         dialog 102 and icon group 101 in Japanese (1041), the dialog
#                         template byte for byte, the icon's two 16-colour images
set -euo pipefail

check=$1
dll=$2
objdump=$3
shift 3

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The exports in ordinal order, as "ordinal name" lines.
EXPECTED_EXPORTS="1 ZDA_GetHeadAnalyzedData
2 ZDA_GetLastErrMsg
3 ZDA_GetPluginInfo
4 ZDA_IsSupported
5 ZDA_SetLanguage
6 ZDA_ShowVer"

# Bytes each stdcall export removes from the stack: 4 per 32-bit argument.
declare -A STACK_BYTES=(
  [ZDA_GetHeadAnalyzedData]=0x18
  [ZDA_GetLastErrMsg]=0x4
  [ZDA_GetPluginInfo]=0x4
  [ZDA_IsSupported]=0xc
  [ZDA_SetLanguage]=0x4
  [ZDA_ShowVer]=0x4
)

private_headers() { "$objdump" -p "$dll"; }

# "ordinal name" per export, from the name table and the ordinal base.
export_table() {
  private_headers | awk '
    /^Export Address Table -- Ordinal Base/ { base = $NF }
    /^\[Ordinal\/Name Pointer\] Table/ { names = 1; next }
    names && /^\t\[/ { gsub(/[\[\]]/, ""); print $1 + base, $2; next }
    names { names = 0 }'
}

# The export address of an ordinal, as an absolute hexadecimal address.
export_address() {
  local ordinal=$1 image_base rva
  image_base=$(private_headers | awk '/^ImageBase/ { print $2 }')
  rva=$(private_headers | awk -v want="$ordinal" '
    /^Export Address Table -- Ordinal Base/ { table = 1; next }
    table && /Export RVA/ { gsub(/[\[\]+]/, " "); if ($3 == want) print $4 }
    table && /^$/ { table = 0 }')
  [[ -n $rva ]] || fail "no address for ordinal $ordinal"
  printf '0x%x' $((0x$image_base + 0x$rva))
}

check_format() {
  local magic=$1 format=$2
  private_headers | awk -v want="($magic)" '$1 == "Magic" && $3 == want { found = 1 }
    END { exit !found }' || fail "PE magic is not $magic"
  "$objdump" -f "$dll" | grep "file format $format\$" >/dev/null || fail "file format is not $format"
}

check_exports() {
  local actual
  actual=$(export_table)
  [[ $actual == "$EXPECTED_EXPORTS" ]] || fail "export table is
$actual"
}

# Disassembles one function, from its export address to the blank line before the next symbol,
# and requires every ret in it to remove the expected bytes.
check_stack_bytes() {
  local ordinal name address body rets
  while read -r ordinal name; do
    address=$(export_address "$ordinal")
    body=$("$objdump" -d --start-address="$address" "$dll" |
      awk '/^[0-9a-f]+ <.*>:$/ && !done { inside = 1; next }
           inside && /^$/ { inside = 0; done = 1 }
           inside')
    [[ -n $body ]] || fail "$name: no function at $address (is the DLL stripped?)"
    rets=$(grep -Eo 'ret[l]?[[:space:]]+\$0x[0-9a-f]+|ret[l]?[[:space:]]*$' <<<"$body" |
      sed -E 's/^retl?[[:space:]]*//' | sort -u)
    [[ $rets == "\$${STACK_BYTES[$name]}" ]] ||
      fail "$name returns with '${rets:-no ret}', expected ret \$${STACK_BYTES[$name]}"
  done <<<"$EXPECTED_EXPORTS"
}

check_imports() {
  local dlls unexpected
  dlls=$(private_headers | awk '/DLL Name:/ { print toupper($3) }')
  [[ -n $dlls ]] || fail "no imports found"
  unexpected=$(grep -Evx 'KERNEL32\.DLL|USER32\.DLL|MSVCRT\.DLL|GDI32\.DLL|ADVAPI32\.DLL|NTDLL\.DLL|API-MS-WIN-CRT-[A-Z0-9-]+\.DLL' <<<"$dlls" || true)
  [[ -z $unexpected ]] || fail "imports from non-system DLLs: $unexpected"
}

# Hex writers for the expected dialog template: little-endian words, double words and
# NUL-terminated UTF-16 texts; pad4 aligns the template built so far to a double word.
word() { printf '%02x%02x' $(($1 & 0xFF)) $((($1 >> 8) & 0xFF)); }
dword() { word $(($1 & 0xFFFF)); word $((($1 >> 16) & 0xFFFF)); }
text() { printf '%s' "$1" | iconv -f UTF-8 -t UTF-16LE | od -An -v -tx1 | tr -d ' \n'; word 0; }
pad4() {
  local length=$((${#template} / 2))
  while ((length % 4 != 0)); do template+=00; length=$((length + 1)); done
}

# One control: style, no extended style, position, size, identifier, class atom, title
# (a text or a resource number), no creation data.
control() {
  local style=$1 x=$2 y=$3 cx=$4 cy=$5 id=$6 class=$7 title=$8
  pad4
  template+=$(dword "$style")$(dword 0)$(word "$x")$(word "$y")$(word "$cx")$(word "$cy")
  template+=$(word "$id")$(word 0xFFFF)$(word "$class")
  if [[ $title =~ ^#([0-9]+)$ ]]; then
    template+=$(word 0xFFFF)$(word "${BASH_REMATCH[1]}")
  else
    template+=$(text "$title")
  fi
  template+=$(word 0)
}

check_resources() {
  local wrestool=$1 icotool=$2 notice_header=$3 listing notice actual icons
  listing=$("$wrestool" -l "$dll")
  grep -q -- '--type=5 --name=102 --language=1041 ' <<<"$listing" ||
    fail "no dialog 102 in language 1041:
$listing"
  grep -q -- '--type=14 --name=101 --language=1041 ' <<<"$listing" ||
    fail "no icon group 101 in language 1041:
$listing"

  notice=$(sed -n 's/.*COPYRIGHT_NOTICE\[\] = "\(.*\)";.*/\1/p' "$notice_header")
  [[ -n $notice ]] || fail "no copyright notice in $notice_header"
  template=$(dword 0x80C800C0)$(dword 0)$(word 4)$(word 0)$(word 0)$(word 242)$(word 62)
  template+=$(word 0)$(word 0)$(text "ZDA_IMG.zda Infomation")$(word 9)$(text "ＭＳ Ｐゴシック")
  control 0x50010001 94 40 50 14 1 0x80 "OK"
  control 0x50000003 10 14 20 20 0xFFFF 0x82 "#101"
  control 0x50020000 43 15 165 8 0xFFFF 0x82 "ZDA_IMG.zda ver.0.01β. TGA/RAS file analyzer Plug-In"
  control 0x50020000 66 25 105 8 0xFFFF 0x82 "$notice"
  actual=$("$wrestool" -x --raw --type=5 --name=102 "$dll" | od -An -v -tx1 | tr -d ' \n')
  [[ $actual == "$template" ]] || fail "dialog template differs:
expected $template
actual   $actual"

  icons=$("$wrestool" -x --type=14 --name=101 "$dll" | "$icotool" -l - |
    sed -E 's/--index=[0-9]+ //' | sort)
  [[ $icons == "--icon --width=16 --height=16 --bit-depth=4 --palette-size=16
--icon --width=32 --height=32 --bit-depth=4 --palette-size=16" ]] || fail "icon images:
$icons"
}

case $check in
  format) check_format "$@" ;;
  exports) check_exports ;;
  stack-bytes) check_stack_bytes ;;
  imports) check_imports ;;
  resources) check_resources "$@" ;;
  *) fail "unknown check $check" ;;
esac
echo "PASS: $check"
