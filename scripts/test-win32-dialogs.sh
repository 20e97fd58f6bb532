#!/usr/bin/env bash
# Drives the Win32 door-lock and member-card dialogs from outside, under Wine on an Xvfb
# display of its own: win32-dialog-probe.exe (tests/windows/dialog-probe) runs the
# interface host's start-up with one dialog in place of the main window, over a folder of
# the test's own (Option.ini, Client.mdb, the log) and, for the door lock, our rfdll.dll and
# hotel1.dll on COM1, the pseudo-terminal of a Linux encoder-sim. xdotool finds each dialog
# by its caption, checks its client area and clicks at its table's places; the files the
# dialogs change (Option.ini, the card, the encoder's journal, Client.mdb, the member back
# end's calls) must show what followed. Runs the edition KORVEL_EDITION names
# (scripts/lib/wine-edition.sh). Needs the Windows build (scripts/build-windows.sh) and the
# Linux encoder-sim ($BUILD_DIR, default build). Prints its time at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$(date +%s)
./scripts/install-deps.sh >/dev/null
# shellcheck source=lib/wine-edition.sh
. scripts/lib/wine-edition.sh
skip_if_kernel_refuses_edition

bin=$PWD/$edition_dir/bin
probe=$PWD/$edition_dir/test-bin/win32-dialog-probe.exe
sim=$(readlink -f "${BUILD_DIR:-build}")/bin/encoder-sim
for file in "$probe" "$bin/KorvelDoorlock.exe" "$sim"; do
  [ -x "$file" ] || { echo "test-win32-dialogs: $file is missing; build it first" >&2; exit 1; }
done

name=test-win32-dialogs
# shellcheck source=lib/wine-desktop.sh
. scripts/lib/wine-desktop.sh
dir=$work/run
mkdir -p "$dir"
fail_files=("$work/journal" "$dir/calls.txt" "$work/probe.log")
# The probe finds the encoder libraries on Wine's search path.
WINEPATH=$(windows_path "$bin")
export WINEPATH

start_encoder_sim "$sim"

# Waits until file $1 holds a line matching $2.
await_line() {
  within 30 grep -q "$2" "$1" 2>/dev/null || fail "no line '$2' in $(basename "$1")"
}

# Starts the probe with dialog $1 and waits for its window, called $2, with a client area
# of size $3; sets X and Y, the screen place of the client area.
open_dialog() {
  "$wine" "$probe" "$1" "$(windows_path "$dir")" >"$work/probe.log" 2>&1 &
  probe_pid=$!
  window_geometry "$(await_window "$2")"
  [ "$WIDTH"x"$HEIGHT" = "$3" ] || fail "the client area of $2 is ${WIDTH}x$HEIGHT, not $3"
  # Its font draws the Chinese captions: no boxes in their place.
  await_line "$dir/font.txt" '.'
  grep -q " chinese$" "$dir/font.txt" || fail "$1: the font $(cat "$dir/font.txt")"
  rm "$dir/font.txt"
}

# Replaces the text of the edit at the place $1 ("left top width height") by $2.
retype() {
  click_at "$1"
  xdotool key End shift+Home
  xdotool type --delay 20 "$2"
}

# Closes the dialog with Alt+F4 unless $1 is "closed", and waits for the probe to end.
expect_end() {
  [ "${1:-}" = closed ] || xdotool key alt+F4
  await_process_end "$probe_pid" || fail "the dialog is still open"
  wait "$probe_pid" || fail "the probe exited with $?"
}

cat >"$dir/Option.ini" <<'INI'
[DoorLockOptions]
CommPort=COM1
HotelFlag=123456
FDoorLockType=RF
[DoorlockOption]
UseNativeDoorlockDb=0
SaveDoorlockRecord=1
INI
"$wine" "$bin/KorvelDoorlock.exe" --init-db --dir "$(windows_path "$dir")" >/dev/null 2>&1 ||
  fail "KorvelDoorlock.exe --init-db failed"

# The door-lock test dialog: a check-in that is no date-time ends the click in an error
# box, before anything is written; then it writes a guest card for the typed room and
# stay, exactly as typed, reads it back, and records the one issue in Client.mdb.
open_dialog doorlock-test 测试 599x394
await_line "$work/journal" '^beep'
retype "160 200 121 21" "not a time"
click_at "424 248 75 25"
dismiss_message 澜桥Vexa门锁接口
retype "424 152 71 21" 23
retype "160 200 121 21" "2026-03-15 14:30:00"
retype "336 200 121 21" "2026-03-17 12:00:00"
click_at "424 248 75 25"
await_line "$work/journal" '^write '
click_at "320 304 75 25"
await_line "$work/journal" '^read'
expect_end
block=011234560001170100260315143026031712000000235900
diff -u - "$work/journal" <<JOURNAL || fail "the encoder's journal differs"
open
beep 10
write $block
beep 10
read
beep 10
JOURNAL
[ "$(tr -d ' \n' <"$work/card")" = "$block" ] || fail "the card holds $(cat "$work/card")"
diff -u - <(sqlite3 "$dir/Client.mdb" "select RegisterId, RoomNo, CardType, CheckInTime,
  CheckOutTime, IsCopy, GuestName, CAST(CardNo AS INTEGER) > 0 from T_IssueCardRecord") <<'ROWS' ||
|000123|1|2026-03-15 14:30:00.000|2026-03-17 12:00:00.000|0|Test|1
ROWS
  fail "Client.mdb holds other card records"

# The settings dialog, over options whose type and port are not the lists' first items
# (COM3 is the encoder too). Esc is Cancel, and nothing is saved.
link_com_port 3 "$work/pty" || fail "COM3 could not be linked to the simulator"
sed -i 's/^CommPort=.*/CommPort=COM3/; s/^FDoorLockType=.*/FDoorLockType=IC/' "$dir/Option.ini"
cp "$dir/Option.ini" "$work/Option.before"
open_dialog setting 科维尔门锁接口设置 272x168
retype "104 96 137 20" 654321
xdotool key Escape
expect_end closed
cmp -s "$work/Option.before" "$dir/Option.ini" || fail "Cancel changed Option.ini"

# It opens with the stored values. Enter in the port box, moved one item down, presses
# OK, which saves all three (the hotel code trimmed) and, the port having changed, asks
# for a restart.
open_dialog setting 科维尔门锁接口设置 272x168
click_at "104 96 137 20"
xdotool key End
xdotool type --delay 20 "78 "
xdotool key shift+Tab Down Return
dismiss_message 提示
expect_end closed
diff -u - <(sed -n '/^\[DoorLockOptions\]/,/^\[/p' "$dir/Option.ini" | tr -d '\r') <<'INI' ||
[DoorLockOptions]
CommPort=COM4
HotelFlag=12345678
FDoorLockType=IC
[DoorlockOption]
INI
  fail "OK did not save the settings"

# The member-card test dialog: each button one call of the back end, on the channel the
# combo box shows; what a read hands back is what a write then sends.
open_dialog member-test 测试 441x311
click_at "118 221 75 25"
await_line "$dir/calls.txt" '^ReadCard'
click_at "238 221 75 25"
await_line "$dir/calls.txt" '^WriteCard'
click_at "150 77 169 21"
xdotool key Down
click_at "118 221 75 25"
await_line "$dir/calls.txt" 'ReadCard false 11'
expect_end
diff -u - "$dir/calls.txt" <<'CALLS' || fail "the back end got other calls"
ReadCard false -1
WriteCard '8866' null null null -1
ReadCard false 11
CALLS

echo "test-win32-dialogs ($edition): passed in $(($(date +%s) - start)) s"
