#!/usr/bin/env bash
# The layer check against small trees under the real table: it passes a tree whose includes
# go down, and names each include that goes up or across (a lower layer reaching into the
# host, one mode reaching into another, a view into another mode's view), failing.
set -euo pipefail
source_root=$1
check=$source_root/scripts/check-layers.sh
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

plant() {  # plant FILE INCLUDED-HEADER
  mkdir -p "$tree/$(dirname "$1")"
  printf '#include "%s"\n' "$2" >>"$tree/$1"
}
mkdir -p "$tree/scripts"
cp "$source_root/scripts/layers.txt" "$tree/scripts/"
awk '!/^#/ && NF == 2 {print $2}' "$tree/scripts/layers.txt" | (cd "$tree" && xargs mkdir -p)
plant host/LogFileUnit.h common/Text.h
plant doorlock/CardIssue.h host/LogFileUnit.h
plant doorlock/store/SqliteSide.cpp doorlock/CardIssue.h
plant member/qt/MemberTestFormUnit.cpp host/qt/FormBuilder.h
plant app/InterfaceHost.cpp member/qt/MemberTestFormUnit.h

"$check" "$tree" || { echo "FAIL: a tree whose includes go down was refused"; exit 1; }

plant encoder/KeyCardBlock.cpp host/LogFileUnit.h
plant member/BaseMemberUnit.cpp doorlock/CardIssue.h
plant doorlock/qt/SettingForm.cpp member/qt/MemberTestFormUnit.h
if output=$("$check" "$tree"); then
  echo "FAIL: planted includes passed"; exit 1
fi
expected=(
  'encoder/KeyCardBlock.cpp:1: includes "host/LogFileUnit.h" (host) from encoder: an include may not go up the layers'
  'member/BaseMemberUnit.cpp:1: includes "doorlock/CardIssue.h" (doorlock) from member: folders of one layer may not include one another'
  'doorlock/qt/SettingForm.cpp:1: includes "member/qt/MemberTestFormUnit.h" (member/qt) from doorlock/qt: folders of one layer may not include one another'
)
for line in "${expected[@]}"; do
  grep -qxF "$line" <<<"$output" || { printf 'FAIL: missing\n  %s\nin\n%s\n' "$line" "$output"; exit 1; }
done
echo "ok"
