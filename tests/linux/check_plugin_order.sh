#!/bin/bash
# Usage: check_plugin_order.sh ZDA_DUMP SOURCE_DIR. Every text that tells where zda-dump finds the
# plug-in gives the program's order: the file --plugin names, then the file ZDA_PLUGIN names, then
# ZDA_IMG.zda next to the program. Each paragraph that names ZDA_PLUGIN is read: --plugin may come
# only before it, the program's folder only after it, and nothing is "last in the order".
set -euo pipefail
zda_dump=$1
source_dir=$2

# Prints the paragraphs of the text on stdin that break the order, and fails when there is one.
check_order() {
  local name=$1
  awk -v name="$name" '
    BEGIN { RS = ""; broken = 0; seen = 0 }
    {
      # Messages of the plug-in begin with "[ZDA_PLUGIN]", which is not the variable.
      record = $0
      gsub(/\[ZDA_PLUGIN\]/, "", record)
      if (record !~ /ZDA_PLUGIN/) next
      seen = 1
      # The man page names the variable as a term above its entry: the entry is read alone.
      text = record
      sub(/^\*ZDA_PLUGIN\*\n/, "", text)
      environment = index(text, "ZDA_PLUGIN")
      option = index(text, "--plugin")
      folder = match(text, /next to|folder of|own folder/) ? RSTART : 0
      misplaced = environment && ((option && option > environment) || (folder && folder < environment))
      if (misplaced || record ~ /[Ll]ast in the order/) {
        print name ": the order of the plug-in places is not --plugin, ZDA_PLUGIN, its folder:"
        print $0 "\n"
        broken = 1
      }
    }
    END {
      if (!seen) { print name ": never names ZDA_PLUGIN"; broken = 1 }
      exit broken
    }'
}

status=0
"$zda_dump" --help | check_order "zda-dump --help" || status=1
for document in doc/guide.md CONTRIBUTING.md doc/zda-dump.1.scd packaging/windows/README.txt.in; do
  check_order "$document" <"$source_dir/$document" || status=1
done
[[ $status == 0 ]] && echo "PASS: --help, the guide, CONTRIBUTING.md, the man page and README.txt give one order"
exit "$status"
