#!/usr/bin/env bash
# Drives the Win32 form builder from outside, under Wine on an Xvfb display of its own:
# win32-form-probe.exe (tests/windows/form-probe) opens a form built from a layout table;
# xdotool finds it by its caption, checks its client area, clicks at the table's places and
# presses keys; the probe's file must show the presses, texts and result that follow.
# Needs the x86-64 Windows build (scripts/build-windows.sh). Prints its time at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$(date +%s)
./scripts/install-deps.sh >/dev/null

probe=$PWD/build-windows/win64/test-bin/win32-form-probe.exe
wine=/usr/lib/wine/wine64
caption=窗体探针
[ -x "$probe" ] || { echo "test-win32-forms: $probe is missing; run scripts/build-windows.sh" >&2; exit 1; }

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  WINEPREFIX=$work/prefix /usr/lib/wine/wineserver -k 2>/dev/null || true
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "test-win32-forms: $*" >&2
  [ -f "$work/out" ] && sed 's/^/  probe: /' "$work/out" >&2
  exit 1
}

# A display of our own: Xvfb picks a free number and writes it to the descriptor.
exec 3<> <(:)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
read -r -t 20 display <&3 || fail "Xvfb did not start"
exec 3<&-
export DISPLAY=:$display WINEPREFIX=$work/prefix WINEDEBUG=-all
"$wine" wineboot -i >/dev/null 2>&1 || fail "wineboot failed"
# The Chinese captions need a font that holds them, inside the prefix as on a Windows PC.
cp /usr/share/fonts/truetype/wqy/wqy-microhei.ttc "$WINEPREFIX/drive_c/windows/Fonts/"

# Waits until the file holds a line matching $1.
await_line() {
  for _ in $(seq 100); do
    grep -q "$1" "$work/out" 2>/dev/null && return 0
    sleep 0.1
  done
  fail "no line '$1'"
}

# Starts the probe in mode $1 and waits for its window, called $2, with a client area of
# size $3; sets X and Y, the screen place of the client area.
open_probe() {
  rm -f "$work/out"
  "$wine" "$probe" "Z:${work//\//\\}\\out" "$1" >"$work/probe.log" 2>&1 &
  probe_pid=$!
  local window
  window=$(timeout 20 xdotool search --sync --onlyvisible --name "^$2\$" | head -1) ||
    fail "no window is called $2"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  [ "$WIDTH"x"$HEIGHT" = "$3" ] || fail "the client area of $2 is ${WIDTH}x$HEIGHT, not $3"
}

# Clicks the centre of the place of control $1 that the probe's form reports, or of the
# place $2 ("left top width height") of a form that reports none.
click() {
  local left top width height
  read -r left top width height < <(echo "${2:-$(grep "^control $1 " "$work/out" | cut -d' ' -f3-)}")
  xdotool mousemove $((X + left + width / 2)) $((Y + top + height / 2)) click 1
}

# Waits for a message box called "提示" and dismisses it with Enter, the pointer over it
# (with no window manager, the keyboard goes to the window under the pointer).
dismiss_message() {
  local box
  box=$(timeout 20 xdotool search --sync --onlyvisible --name '^提示$' | head -1) ||
    fail "no message box is called 提示"
  xdotool mousemove --window "$box" 5 5
  xdotool key Return
  for _ in $(seq 100); do
    xdotool search --onlyvisible --name '^提示$' >/dev/null || return 0
    sleep 0.1
  done
  fail "the message box stays after Enter"
}

# Waits for the probe to end and compares its presses, texts and result with stdin.
expect_end() {
  for _ in $(seq 100); do
    kill -0 "$probe_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$probe_pid" 2>/dev/null && fail "the form is still open: $1"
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
# window still closes with Alt+F4.
open_probe plain "$caption" 396x216
await_line '^shown '
click edtName
xdotool key Return Escape
sleep 0.5
xdotool key alt+F4
expect_end "Enter or Esc pressed a button the table does not name" <<'OUT'
text edtName 
text mmoNote 第一行
第二行
result cancel
OUT

# A message box raised through ShowMessageBox: the system's caption, dismissed with Enter.
open_probe message "$caption" 396x216
await_line '^shown '
click btnOK
dismiss_message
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

# The password prompt refuses a wrong password with the system's message and stays open;
# the right one, with blanks around it, opens.
open_probe password 请输入管理员密码 306x140
click edtPswd "128 36 153 20"
xdotool type --delay 20 wrong
xdotool key Return
dismiss_message
sleep 0.5
click edtPswd "128 36 153 20"
xdotool key End BackSpace BackSpace BackSpace BackSpace BackSpace
xdotool type --delay 20 ' tervad '
click btnOK "120 96 73 23"
expect_end "the password prompt did not refuse, then accept" <<'OUT'
message 提示 密码错误 ！ error
password true
OUT

# The about box names the interface in its caption and closes with its button.
open_probe about "关于 澜桥Vexa门锁接口" 413x262
click btnOK "330 230 73 23"
expect_end "the about box did not close" <<'OUT'
about closed
OUT

echo "test-win32-forms: passed in $(($(date +%s) - start)) s"
