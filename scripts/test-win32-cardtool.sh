#!/usr/bin/env bash
# The card test tool's Windows edition under Wine, on an Xvfb display of its own, driven
# from outside: xdotool finds each edition's window by its caption, checks its client
# area, clicks at the table's places and types into the fields. The tool reaches a Linux
# encoder-sim through COM1 (the simulator's pseudo-terminal linked into the prefix); the
# simulator's card file and journal must show every open, beep, write and read, with the
# blocks the fields make. Last, the full edition beside stand-in vendor DLLs built __cdecl
# and __stdcall in place of ours writes a card and reads it back through each. Runs the
# edition KORVEL_EDITION names (scripts/lib/wine-edition.sh). Needs the Windows build
# (scripts/build-windows.sh) and the Linux encoder-sim ($BUILD_DIR, default build). Prints
# its time at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$(date +%s)
./scripts/install-deps.sh >/dev/null
# shellcheck source=lib/wine-edition.sh
. scripts/lib/wine-edition.sh
skip_if_kernel_refuses_edition

bin=$PWD/$edition_dir/bin
sim=${BUILD_DIR:-build}/bin/encoder-sim
for program in "$bin/cardbench.exe" "$bin/cardbench-plain.exe" "$sim"; do
  [ -x "$program" ] || {
    echo "test-win32-cardtool: $program is missing; build it first" >&2
    exit 1
  }
done

name=test-win32-cardtool
# shellcheck source=lib/wine-desktop.sh
. scripts/lib/wine-desktop.sh
fail_files=("$work/journal" "$work/card" "$work/tool.log")

# The tool runs from a folder with a Chinese name, as a hotel names its folders, with the
# encoder DLLs beside it.
desk=$WINEPREFIX/drive_c/酒店/前台
mkdir -p "$desk"
cp "$bin"/cardbench.exe "$bin"/cardbench-plain.exe "$bin"/rfdll.dll "$bin"/hotel1.dll "$desk/"
bin=$desk

# The places of the controls clicked, "left top width height", from the tool's table.
declare -A place=(
  [Edit1]="88 55 97 21" [Edit2]="256 56 97 21" [EDIT7]="96 144 113 21" [EDIT8]="240 144 113 21"
  [Edit9]="96 192 57 21" [edit10]="184 192 57 21"
  [butOpen]="536 96 75 25" [butBeep]="536 144 75 25" [butWr]="536 184 75 25"
  [butRD]="536 224 75 25" [butClose]="536 264 75 25"
)

start_encoder_sim "$sim"

# Starts edition $1 and waits for its window, captioned $2, with the tool's client area;
# sets X and Y, the screen place of the client area.
open_tool() {
  "$wine" "$bin/$1" >"$work/tool.log" 2>&1 &
  tool_pid=$!
  window_geometry "$(await_window "$2")"
  [ "$WIDTH"x"$HEIGHT" = 696x346 ] || fail "the client area of $2 is ${WIDTH}x$HEIGHT"
}

click() { click_at "${place[$1]}"; }

# A key card block from its fields in order: card type, hotel code, area, floor, room,
# serial number, termination flag, valid from, valid to, daily period from and to,
# extension floor.
block() { printf %s "$@"; }

# Waits until the journal has $1 lines, then compares it with stdin.
journal_holds() { [ "$(wc -l <"$work/journal")" -ge "$1" ]; }
expect_journal() {
  within 30 journal_holds "$1" || true
  diff -u - "$work/journal" || fail "$2"
}

# Compares the simulated card with the block $1; $2 says which fields made it.
expect_card() {
  [ "$(tr -d ' \n' <"$work/card")" = "$1" ] || fail "the card does not hold $1 ($2)"
}

# Clicks into the masked edit $1, puts the caret at its start and types $2, one key at a
# time; the edit takes only what its mask allows.
type_into() {
  click "$1"
  xdotool key Home
  xdotool type --delay 30 "$2"
}

# Waits for the tool started last to end; $1 names it.
await_exit() {
  await_process_end "$tool_pid" || fail "$1 did not close with EXIT"
  wait "$tool_pid" || fail "$1 exited with $?"
}

# The full edition: the window opens with the validity from an hour ago to two days on.
earliest=$(date -d '-1 hour' +%y%m%d%H%M)
open_tool cardbench.exe 科维尔07测试工具
latest=$(date -d '-1 hour' +%y%m%d%H%M)

# Port digit "0": com01, that is COM1.
click butOpen
expect_journal 1 "the tool did not open COM1" <<<open
click butWr
within 30 grep -q '^beep' "$work/journal" || fail "the tool wrote no card"
card=$(tr -d ' \n' <"$work/card")
valid_from=${card:18:10}
[ "$valid_from" = "$earliest" ] || [ "$valid_from" = "$latest" ] ||
  fail "the card is valid from $valid_from, not from an hour before the window opened"
valid_to=$(date -d "20${valid_from:0:2}-${valid_from:2:2}-${valid_from:4:2} \
  ${valid_from:6:2}:${valid_from:8:2} 49 hours" +%y%m%d%H%M)
default_block=$(block 01 123456 00 01 01 01 00 "$valid_from" "$valid_to" 0000 2359 00)
expect_card "$default_block" "the default fields"

# Typed through the masks: "-" and "x" are refused where they do not fit and the caret
# passes the separators. Backspace just after a separator blanks the digit before it and
# shifts nothing: "23:59" becomes "2_:59", whose typed "259" writes the bytes 25 00.
type_into Edit1 'ab-cd'
type_into EDIT7 '081231235945'
type_into EDIT8 '0901020304'
type_into Edit9 'x0815'
click edit10
xdotool key End Left Left BackSpace
click butWr
typed_block=$(block 01 ABCD56 00 01 01 01 00 0812312359 0901020304 0815 2500 00)
expect_journal 5 "the typed fields were not written" <<JOURNAL
open
write $default_block
beep 10
write $typed_block
beep 10
JOURNAL
expect_card "$typed_block" "the typed fields"

# A read fills every field: what was typed over after the write is gone, and writing
# again writes the card as read. Beep beeps once.
type_into Edit9 '1111'
click butRD
expect_journal 7 "the card was not read" <<JOURNAL
open
write $default_block
beep 10
write $typed_block
beep 10
read
beep 10
JOURNAL
click butWr
click butBeep
expect_journal 10 "the fields read were not written back" <<JOURNAL
open
write $default_block
beep 10
write $typed_block
beep 10
read
beep 10
write $typed_block
beep 10
beep 10
JOURNAL

# A byte field that is no number: an error box captioned with the program's name, and
# no write.
click Edit2
xdotool key End
xdotool type x
click butWr
dismiss_message cardbench
click butClose
await_exit cardbench.exe
[ "$(wc -l <"$work/journal")" -eq 10 ] || fail "a write went ahead with a byte field of 00x"

# The plain edition opens com1 with no port selector to pick from.
: >"$work/journal"
open_tool cardbench-plain.exe Form1
click butOpen
expect_journal 1 "the plain edition did not open COM1" <<<open
click butBeep
expect_journal 2 "the plain edition did not beep" <<'JOURNAL'
open
beep 10
JOURNAL
click butClose
await_exit cardbench-plain.exe

# The full edition, the same program, beside stand-in vendor DLLs built each way: a write
# and a read reach them (their journal), with the block the fields make read back.
# shellcheck source=lib/stand-in-vendor.sh
. scripts/lib/stand-in-vendor.sh
for convention in cdecl stdcall; do
  vendor=$(stand_in_vendor $convention) || fail "the $convention stand-in DLLs did not build"
  bin=$WINEPREFIX/drive_c/vendor-$convention
  mkdir -p "$bin"
  cp "$desk/cardbench.exe" "$vendor"/rfdll.dll "$vendor"/hotel1.dll "$bin/"
  export STAND_IN_JOURNAL="C:\\vendor-$convention\\calls.journal"
  calls=$bin/calls.journal
  open_tool cardbench.exe 科维尔07测试工具
  click butOpen
  click butWr
  click butRD
  within 30 grep -q '^rdkey_t5557 ' "$calls" || fail "no card was read through the $convention stand-ins"
  click butClose
  await_exit "cardbench.exe beside the $convention stand-ins"
  written=$(tr -d '\r' <"$calls" | sed -n 's/^wrkey_t5557 //p')
  read_back=$(tr -d '\r' <"$calls" | sed -n 's/^rdkey_t5557 //p')
  [ -n "$written" ] && [ "$written" = "$read_back" ] ||
    fail "the $convention stand-ins were written $written and read $read_back"
  [ "$(tr -d '\r' <"$calls" | grep -vx dv_beep | sed 's/ .*//' | tr '\n' ' ')" = \
    "opencomm wrkey_t5557 rdkey_t5557 closecomm " ] ||
    fail "the $convention stand-ins were called otherwise: $(cat "$calls")"
done
unset STAND_IN_JOURNAL

echo "test-win32-cardtool ($edition): passed in $(($(date +%s) - start)) s"
