#!/usr/bin/env bash
# Drives the Win32 form builder from outside, under Wine on an Xvfb display of its own:
# win32-form-probe.exe (tests/windows/form-probe) opens a form built from a layout table;
# xdotool finds it by its caption, checks its client area, clicks at the table's places and
# presses keys; the probe's file must show the presses, texts and result that follow.
# Runs the edition KORVEL_EDITION names (scripts/lib/wine-edition.sh). Needs the Windows
# build (scripts/build-windows.sh). Prints its time at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$(date +%s)
./scripts/install-deps.sh >/dev/null
# shellcheck source=lib/wine-edition.sh
. scripts/lib/wine-edition.sh
skip_if_kernel_refuses_edition

probe=$PWD/$edition_dir/test-bin/win32-form-probe.exe
caption=窗体探针
[ -x "$probe" ] || { echo "test-win32-forms: $probe is missing; run scripts/build-windows.sh" >&2; exit 1; }

name=test-win32-forms
# shellcheck source=lib/wine-desktop.sh
. scripts/lib/wine-desktop.sh
fail_files=("$work/out")

# Waits until the file holds a line matching $1.
await_line() {
  within 30 grep -q "$1" "$work/out" 2>/dev/null || fail "no line '$1'"
}

# Starts the probe in mode $1 and waits for its window, called $2, with a client area of
# size $3; sets X and Y, the screen place of the client area.
open_probe() {
  rm -f "$work/out"
  "$wine" "$probe" "$(windows_path "$work")\\out" "$1" >"$work/probe.log" 2>&1 &
  probe_pid=$!
  window_geometry "$(await_window "$2")"
  [ "$WIDTH"x"$HEIGHT" = "$3" ] || fail "the client area of $2 is ${WIDTH}x$HEIGHT, not $3"
}

# Clicks the centre of the place of control $1 that the probe's form reports, or of the
# place $2 ("left top width height") of a form that reports none.
click() {
  click_at "${2:-$(grep "^control $1 " "$work/out" | cut -d' ' -f3-)}"
}

# The colour of the pixel at $1,$2 of the client area whose screen place window_geometry
# last set.
pixel() {
  import -window root -crop "1x1+$((X + $1))+$((Y + $2))" -depth 8 txt:- |
    grep -o '#[0-9A-Fa-f]\{6\}' | head -1
}

# Waits until the picture at the place "left top width height" ($1) shows: its centre
# differs from the window's face, the pixels just outside two opposite corners are the
# face, and those corners are the face too ($2 "clear") or not ($2 "filled").
picture_shown() {
  local left top width height right bottom face corners
  read -r left top width height <<<"$1"
  right=$((left + width - 1)) bottom=$((top + height - 1))
  face=$(pixel 1 1)
  corners=filled
  [ "$(pixel "$left" "$top")" = "$face" ] && [ "$(pixel "$right" "$bottom")" = "$face" ] &&
    corners=clear
  [ "$corners" = "$2" ] &&
    [ "$(pixel $((left + width / 2)) $((top + height / 2)))" != "$face" ] &&
    [ "$(pixel $((left - 1)) "$top")" = "$face" ] && [ "$(pixel "$left" $((top - 1)))" = "$face" ] &&
    [ "$(pixel $((right + 1)) "$bottom")" = "$face" ] &&
    [ "$(pixel "$right" $((bottom + 1)))" = "$face" ]
}
await_picture() { within 30 picture_shown "$1" "$2" || fail "no picture fills $1 with $2 corners"; }

# Waits for the probe to end and compares its presses, texts and result with stdin.
expect_end() {
  await_process_end "$probe_pid" || fail "the form is still open: $1"
  wait "$probe_pid" || fail "the probe exited with $?"
  diff -u - <(grep -vE '^(font|control|shown) ' "$work/out") || fail "$1"
}

# Every control lands at its table's place and size; a group box's children inside it.
open_probe keys "$caption" 396x216
await_line '^shown '
grep -qx "shown $X $Y" "$work/out" || fail "the window is at $X,$Y, the form says otherwise"
for control in "edtName 80 16 150 20" "edtPswd 80 44 150 20" "grpKind 250 10 130 80" \
  "rbGuest 262 30 100 17" "chkCopy 262 58 100 17" "cbbPort 80 72 150 20" \
  "mmoNote 16 104 364 60" "btnOK 220 180 73 23" "btnCancel 307 180 73 23"; do
  grep -qx "control $control" "$work/out" || fail "not at its place: $control"
done
# A click presses the button under it; Enter in an edit presses the default button.
click btnApply
await_line '^click btnApply'
click edtName
xdotool type --delay 20 'room 0101'
xdotool key Return
expect_end "Enter did not press the default button" <<'OUT'
click btnApply
click btnOK
text edtName room 0101
text mmoNote 第一行
第二行
result ok
OUT

# Esc presses the cancel button.
open_probe keys "$caption" 396x216
await_line '^shown '
click edtName
xdotool key Escape
expect_end "Esc did not press the cancel button" <<'OUT'
click btnCancel
text edtName 
text mmoNote 第一行
第二行
result cancel
OUT

# A table without default and cancel buttons: Enter and Esc press nothing, and the
# window still closes with Alt+F4. The letters typed around them reach the edit, so the
# keys between them reached the window too.
open_probe plain "$caption" 396x216
await_line '^shown '
click edtName
xdotool type --delay 20 a
xdotool key Return
xdotool type --delay 20 b
xdotool key Escape
xdotool type --delay 20 c
sleep 0.5
xdotool key alt+F4
expect_end "Enter or Esc pressed a button the table does not name" <<'OUT'
text edtName abc
text mmoNote 第一行
第二行
result cancel
OUT

# A message box raised through ShowMessageBox: the system's caption, dismissed with Enter.
open_probe message "$caption" 396x216
await_line '^shown '
click btnOK
dismiss_message 提示
await_line '^message dismissed'
click btnCancel
expect_end "the message box did not come and go" <<'OUT'
click btnOK
message dismissed
click btnCancel
text edtName 
text mmoNote 第一行
第二行
result cancel
OUT

# The password prompt shows its padlock, refuses a wrong password with the system's
# message and stays open; the right one, with blanks around it, opens.
open_probe password 请输入管理员密码 306x140
await_picture "28 28 32 32" clear
click edtPswd "128 36 153 20"
xdotool type --delay 20 wrong
xdotool key Return
dismiss_message 提示
sleep 0.5
click edtPswd "128 36 153 20"
xdotool key End BackSpace BackSpace BackSpace BackSpace BackSpace
xdotool type --delay 20 ' tervad '
click btnOK "120 96 73 23"
expect_end "the password prompt did not refuse, then accept" <<'OUT'
message 提示 密码错误 ！ error
password true
OUT

# The about box shows its product picture, names the interface in its caption and closes
# with its button.
open_probe about "关于 澜桥Vexa门锁接口" 413x262
await_picture "12 12 132 238" filled
click btnOK "330 230 73 23"
expect_end "the about box did not close" <<'OUT'
about closed
OUT

# The masked edit keeps to the same rules as the Qt one: every case of the keystrokes table
# the host_forms tests type into the Qt edit ends in the same text here. Each edit is
# clicked, its caret put at the start with Home, and the case's keys typed.
press_keys() {
  local keys=$1 token
  while [ -n "$keys" ]; do
    if [ "${keys:0:1}" = "{" ]; then
      token=${keys%%\}*}
      keys=${keys#*\}}
      case $token in
        "{BS") xdotool key BackSpace ;;
        "{DEL") xdotool key Delete ;;
        "{HOME") xdotool key Home ;;
        "{END") xdotool key End ;;
        "{LEFT") xdotool key Left ;;
        "{SHIFT+END") xdotool key shift+End ;;
        *) fail "no such key in the table: $token}" ;;
      esac
    else
      xdotool type --delay 20 -- "${keys:0:1}"
      keys=${keys:1}
    fi
  done
}
rm -f "$work/out"
cp tests/host_forms/masked-edit-keys.tsv "$work/keys.tsv"
"$wine" "$probe" "$(windows_path "$work")\\out" masks "$(windows_path "$work")\\keys.tsv" \
  </dev/null >"$work/probe.log" 2>&1 &
probe_pid=$!
window_geometry "$(await_window 掩码探针)"
await_line '^shown '
expected=()
row=0
while IFS=$'\t' read -r mask keys shown; do
  [ -z "$mask" ] || [ "${mask:0:1}" = "#" ] && continue
  click "m$row"
  xdotool key Home
  press_keys "$keys"
  expected+=("text m$row $shown")
  row=$((row + 1))
done <"$work/keys.tsv"
[ "$row" -ge 10 ] || fail "the keystrokes table holds $row cases"
sleep 0.5
xdotool key alt+F4
await_process_end "$probe_pid" || fail "the masked edits' form is still open"
wait "$probe_pid" || fail "the probe exited with $?"
diff -u <(printf '%s\n' "${expected[@]}") <(grep '^text m' "$work/out") ||
  fail "a Win32 masked edit shows another text than the table"

echo "test-win32-forms ($edition): passed in $(($(date +%s) - start)) s"
