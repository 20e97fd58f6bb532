#!/usr/bin/env bash
# The layer check against small trees under the real table: it passes a tree whose includes
# go down and whose system calls stay in platform/ (or are a Win32 view's), and names each
# include that goes up or across (a lower layer reaching into the host, one mode reaching
# into another, a view into another mode's view) and each system header or function used
# above platform/, failing.
set -euo pipefail
source_root=$1
check=$source_root/scripts/check-layers.sh
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

write() {  # write FILE LINE: appends a line of code
  mkdir -p "$tree/$(dirname "$1")"
  printf '%s\n' "$2" >>"$tree/$1"
}
plant() {  # plant FILE INCLUDED-HEADER
  write "$1" "#include \"$2\""
}
mkdir -p "$tree/scripts"
cp "$source_root/scripts/layers.txt" "$tree/scripts/"
awk '!/^#/ && NF == 2 {print $2}' "$tree/scripts/layers.txt" | (cd "$tree" && xargs mkdir -p)
plant host/LogFileUnit.h common/Text.h
plant doorlock/CardIssue.h host/LogFileUnit.h
plant doorlock/store/SqliteSide.cpp doorlock/CardIssue.h
plant member/qt/MemberTestFormUnit.cpp host/qt/FormBuilder.h
plant app/InterfaceHost.cpp member/qt/MemberTestFormUnit.h
write platform/posix/LocalTime.cpp '#include <strings.h>'
write platform/posix/LocalTime.cpp '  ::localtime_r(&seconds, &local);'
write host/win32/Win32Form.cpp '#include <commctrl.h>'
write host/win32/Win32Form.cpp '  ::Sleep(10);'
write common/Text.cpp '  // strcasecmp(a, b) would follow the locale; /* localtime_r( */'
write common/Text.cpp '  Log("localtime_r(", clock.Sleep(1), pipe->Sleep(2));'
write common/Text.cpp '  /* a comment over lines,'
write common/Text.cpp '     naming strcasecmp(a, b) */ Trim(a);'

"$check" "$tree" || { echo "FAIL: a tree whose includes go down was refused"; exit 1; }

plant encoder/KeyCardBlock.cpp host/LogFileUnit.h
plant member/BaseMemberUnit.cpp doorlock/CardIssue.h
plant doorlock/qt/SettingForm.cpp member/qt/MemberTestFormUnit.h
write common/XmlPosition.cpp '#include <strings.h>'
write common/XmlPosition.cpp '  if (strcasecmp(a.c_str(), b.c_str()) == 0) return value;'
write doorlock/LogClock.cpp '  ::GetLocalTime (&now);'
write host/win32/Win32Clock.cpp '#include <sys/time.h>'
write host/win32/Win32Clock.cpp '  gmtime_r(&seconds, &utc);'
if output=$("$check" "$tree"); then
  echo "FAIL: planted includes passed"; exit 1
fi
expected=(
  'encoder/KeyCardBlock.cpp:1: includes "host/LogFileUnit.h" (host) from encoder: an include may not go up the layers'
  'member/BaseMemberUnit.cpp:1: includes "doorlock/CardIssue.h" (doorlock) from member: folders of one layer may not include one another'
  'doorlock/qt/SettingForm.cpp:1: includes "member/qt/MemberTestFormUnit.h" (member/qt) from doorlock/qt: folders of one layer may not include one another'
  'common/XmlPosition.cpp:1: includes <strings.h>, an operating system header: only platform/ may'
  'common/XmlPosition.cpp:2: calls strcasecmp, an operating system function: only platform/ may'
  'doorlock/LogClock.cpp:1: calls GetLocalTime, an operating system function: only platform/ may'
  'host/win32/Win32Clock.cpp:1: includes <sys/time.h>, an operating system header: only platform/ may'
  'host/win32/Win32Clock.cpp:2: calls gmtime_r, an operating system function: only platform/ may'
)
for line in "${expected[@]}"; do
  grep -qxF "$line" <<<"$output" || { printf 'FAIL: missing\n  %s\nin\n%s\n' "$line" "$output"; exit 1; }
done
[ "$(wc -l <<<"$output")" -eq "${#expected[@]}" ] ||
  { printf 'FAIL: more than the planted cases named:\n%s\n' "$output"; exit 1; }
echo "ok"
