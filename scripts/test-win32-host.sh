#!/usr/bin/env bash
# Runs KorvelDoorlock.exe windowed under Wine on an Xvfb display of its own, in a folder
# made with --init-db, with an Option.ini that takes any free port and encoder-sim on the
# pseudo-terminal that COM1 names: the main window opens with its caption; pmsclient's
# card request is answered through the window's listener and the card reaches the
# simulator; Options from the tool bar asks the password and refuses a wrong one with the
# system's message, and the right one opens the door-lock settings; Test from the menu
# opens the door-lock test dialog, which issues a card; Alt+F4 with the prompt cancelled
# leaves the window open; About names the interface and, while open, keeps the main window
# from taking commands; the password changed from the tool bar is the one that Exit from
# the menu (Alt+F, X) then asks, and it ends the program with exit code 0. Started again,
# the end of the Windows session stops it without the password, keeping a card record
# that waits for its database. Then KorvelHost.exe in member-card mode with the example
# DLL: its main window's Test opens the member-card test dialog, whose buttons call the
# DLL; and a DLL that is missing stops a windowed start with a message box.
# Runs the edition KORVEL_EDITION names (scripts/lib/wine-edition.sh). Needs the Windows
# build (scripts/build-windows.sh) and the Linux build ($BUILD_DIR, default build) for
# encoder-sim and pmsclient. Prints its time at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$(date +%s)
./scripts/install-deps.sh >/dev/null
# shellcheck source=lib/wine-edition.sh
. scripts/lib/wine-edition.sh
skip_if_kernel_refuses_edition

program=$PWD/$edition_dir/bin/KorvelDoorlock.exe
host_program=$PWD/$edition_dir/bin/KorvelHost.exe
sim=${BUILD_DIR:-build}/bin/encoder-sim
pms=${BUILD_DIR:-build}/bin/pmsclient
title=澜桥Vexa门锁接口
menu_bar=19  # Wine's menu bar height
prompt=请输入管理员密码
for file in "$program" "$host_program" "$sim" "$pms"; do
  [ -x "$file" ] || { echo "test-win32-host: $file is missing" >&2; exit 1; }
done

name=test-win32-host
# shellcheck source=lib/wine-desktop.sh
. scripts/lib/wine-desktop.sh
fail_files=("$work/host.log" "$work/sim.out" "$work/journal")

host_pid=""
stop_host() {
  [ -n "$host_pid" ] || return 0
  kill "$host_pid" 2>/dev/null || true
  wait "$host_pid" 2>/dev/null || true
}
cleanup_hooks+=(stop_host)

# Whether a window captioned $1 is shown. A search can fail while Wine destroys another
# window, so a miss is looked at again for a second.
window_seen() { ! no_window "$1"; }
window_shown() { within 1 window_seen "$1"; }
window_gone() { ! window_shown "$1"; }

# Clicks the place $2 ("left top width height") in the window captioned $1 until the window
# goes, for up to thirty seconds: a click that comes while Wine still settles the window
# may be lost.
click_until_gone() {
  window_geometry "$(await_window "$1")"
  local deadline=$((SECONDS + 30))
  while ((SECONDS < deadline)); do
    click_at "$2"
    within 3 no_window "$1" && return 0
  done
  fail "the window $1 stays"
}

# Waits until no window captioned $1 is shown. Without a window manager, Wine waits two
# seconds before it unmaps a hidden window that has a caption.
await_gone() { within 30 window_gone "$1" || fail "the window $1 stays"; }

# Answers the password prompt: types $1 into its box and clicks OK, or clicks Cancel for
# "". Clicks, not Enter and Esc: without a window manager Wine gives the keys to the window
# it last activated, which a click settles.
answer_prompt() {
  window_geometry "$(await_window "$prompt")"
  if [ -z "$1" ]; then
    click_until_gone "$prompt" "208 96 73 23"
    return
  fi
  click_at "128 36 153 20"
  xdotool type --delay 20 "$1"
  click_at "120 96 73 23"
}

# The encoder on COM1, with a blank card on it.
start_encoder_sim "$sim"

hotel=$work/hotel
mkdir "$hotel"
printf '[SysOption]\r\nDoorlockPortNo=0\r\n[DoorLockOptions]\r\nCommPort=COM1\r\nHotelFlag=12ab34\r\n' \
  >"$hotel/Option.ini"
"$wine" "$program" --dir "$(windows_path "$hotel")" --init-db >"$work/host.log" 2>&1 ||
  fail "--init-db failed"

"$wine" "$program" --dir "$(windows_path "$hotel")" >"$work/host.log" 2>&1 &
host_pid=$!
main=$(await_window "$title")
# The outer size 873 x 500: without a window manager Wine's X window is the window less its
# caption (23 pixels) and its sizing frame (4 pixels a side); the menu bar is inside.
window_geometry "$main"
[ "$WIDTH"x"$HEIGHT" = 865x473 ] || fail "the main window is ${WIDTH}x$HEIGHT without its frame"

# The port the listener took. Wine's sockets are held by the prefix's wineserver: the
# one whose environment names our prefix.
listening_port() {
  local pid
  for pid in $(pgrep -x 'wineserver(32|64)?' || true); do
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" ||
      continue
    ss -ltnpH | awk -v pid="pid=$pid," 'index($0, pid) {sub(/.*:/, "", $4); print $4}'
  done
}
# Waits for the port the listener takes and sets `port`; $1 says when, should none come.
listener_found() {
  port=$(listening_port)
  [ -n "$port" ]
}
await_listening_port() {
  port=""
  within 30 listener_found || fail "the main window's listener takes no port$1"
}
# Closes the test dialog with Alt+F4. Under Wine without a window manager a key reaches
# the window that Wine last activated, so a click activates the dialog first, and once
# more should the key have come before the activation.
close_test_dialog() {
  local deadline=$((SECONDS + 30))
  while ((SECONDS < deadline)); do
    click_at "10 10 1 1"
    xdotool key alt+F4
    within 3 no_window 测试 && break
  done
  await_gone 测试
}

await_listening_port ""

# A PMS request while the window is open: the card is issued through COM1.
reply=$("$pms" --port "$port" issue --building 00 --floor 01 --room 01 \
  --checkin '2008-03-15 14:30:00' --checkout '2008-03-17 12:00:00') ||
  fail "pmsclient failed: $reply"
[ "$reply" = "$(printf '<DoorResponse><RequestID></RequestID><ResultCode>200</ResultCode><ResultMessage>发卡成功</ResultMessage><CardNo>110803151430</CardNo></DoorResponse>')" ] ||
  fail "the request was answered with: $reply"
card=$(tr -d '\n' <"$work/card")
[ "$card" = 0112AB340001010100080315143008031712000000235900 ] || fail "the card holds $card"

# Options on the tool bar (its first button, below the menu bar that Wine puts into the
# window's X window) asks the password; a wrong one is refused with the system's message
# and the prompt stays; Esc cancels it.
window_geometry "$main"
click_at "0 $menu_bar 23 22"
answer_prompt wrong
dismiss_message 提示
window_shown "$prompt" || fail "a wrong password closed the prompt"
answer_prompt ""
await_gone "$prompt"

# With the right password, Options opens the door-lock settings; Cancel closes them.
window_geometry "$main"
click_at "0 $menu_bar 23 22"
answer_prompt tervad
click_until_gone 科维尔门锁接口设置 "152 132 73 23"
await_gone 科维尔门锁接口设置

# Test from the menu (Alt+T, T), no password asked, opens the door-lock test dialog, which
# issues a card through the same encoder.
xdotool mousemove --window "$main" 100 100 click 1
xdotool key alt+t t
dialog=$(await_window 测试)
window_geometry "$dialog"
retype() {
  click_at "$1"
  xdotool key End shift+Home
  xdotool type --delay 20 "$2"
}
retype "424 152 71 21" 23
retype "160 200 121 21" "2026-03-15 14:30:00"
retype "336 200 121 21" "2026-03-17 12:00:00"
click_at "424 248 75 25"
block=0112AB340001170100260315143026031712000000235900
# The dialog is busy until the write's closing beep.
written_and_beeped() { [ "$(tail -2 "$work/journal" | tr '\n' ' ')" = "write $block beep 10 " ]; }
within 60 written_and_beeped || fail "the test dialog issued no card"
close_test_dialog

# Alt+F4 asks the password too; cancelled, the window and the program stay.
xdotool mousemove --window "$main" 100 100 click 1
xdotool key alt+F4
answer_prompt ""
await_gone "$prompt"
kill -0 "$host_pid" 2>/dev/null || fail "the program ended when the password prompt was cancelled"
window_shown "$title" || fail "the main window closed"

# About from the menu names the interface; Alt+F4 closes it.
xdotool mousemove --window "$main" 100 100 click 1
xdotool key alt+h a
box=$(await_window "关于 $title")
# The box is modal: the main window's tool bar takes no command meanwhile. Both windows
# belong to the window thread, which takes their clicks in the order they came: once the
# box has taken the click on its OK that follows, the tool bar's click has arrived too,
# and no password prompt may have opened for it.
window_geometry "$main"
click_at "0 $menu_bar 23 22"
click_until_gone "关于 $title" "330 230 73 23"
await_gone "关于 $title"
window_shown "$prompt" && fail "the main window took a command while the about box was open"

# The tool bar's second button changes the password, after the password.
window_geometry "$main"
click_at "23 $menu_bar 23 22"
answer_prompt tervad
window_geometry "$(await_window 更改管理员密码)"
click_at "176 28 137 20"
xdotool type --delay 20 front
click_at "176 64 137 20"
xdotool type --delay 20 front
click_at "154 116 73 23"
dismiss_message 提示
await_gone 更改管理员密码

# Exit from the menu with its letters; the new password ends the program with 0.
xdotool mousemove --window "$main" 100 100 click 1
xdotool key alt+f x
answer_prompt front
await_process_end "$host_pid" || fail "the right password did not end the program"
status=0
wait "$host_pid" || status=$?
host_pid=""
[ $status -eq 0 ] || fail "the program ended with exit code $status"

# The end of the session stops the program as Exit does, without the password: the card
# records are kept, the port closed, the program ends with 0. Started again, recording
# cards in a database whose server does not answer (nothing listens on port 1), it issues
# a card whose record must wait; at the session's end the record is kept in the waiting
# rows for the next start, and the log says so.
printf '%s\r\n' '[SysOption]' DoorlockPortNo=0 '[DoorlockOption]' UseNativeDoorlockDb=1 \
  SaveDoorlockRecord=1 'DatabaseConnection=Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=1' \
  '[DoorLockOptions]' CommPort=COM1 HotelFlag=12ab34 >"$hotel/Option.ini"
"$wine" "$program" --dir "$(windows_path "$hotel")" >"$work/host.log" 2>&1 &
host_pid=$!
await_window "$title" >/dev/null
await_listening_port " after the restart"
reply=$("$pms" --port "$port" issue --building 00 --floor 01 --room 02 \
  --checkin '2008-03-15 14:30:00' --checkout '2008-03-17 12:00:00') ||
  fail "pmsclient failed: $reply"
card_no=$(sed -n 's|.*<ResultCode>200</ResultCode>.*<CardNo>\(.*\)</CardNo>.*|\1|p' <<<"$reply")
[ -n "$card_no" ] || fail "the card after the restart was answered with: $reply"
"$wine" wineboot --end-session >/dev/null 2>&1 || fail "wineboot --end-session failed"
await_process_end "$host_pid" || fail "the end of the session did not end the program"
status=0
wait "$host_pid" || status=$?
host_pid=""
[ $status -eq 0 ] || fail "the end of the session ended the program with exit code $status"
grep -qP "^C\t[^\t]*\t$card_no\t" "$hotel/WaitingRows.spool" ||
  fail "the waiting card record $card_no is not kept for the next start"
iconv -f GBK -t UTF-8 "$hotel"/*.LOG | grep -q '未能写入数据库, 已保存在' ||
  fail "the log does not say where the waiting card record is kept"

# KorvelHost.exe in member-card mode with the example DLL: Test from the menu opens the
# member-card test dialog, whose buttons call the DLL. A card the PMS writes is read into
# the dialog, which writes it again on the alliance channel; the PMS then reads it there.
# A DLL that cannot be loaded stops a windowed start with a message box and exit code 1.
member_dll=$(windows_path "$PWD/$edition_dir/bin/korvel-member-example.dll")
member=$work/member
mkdir "$member"
printf '[SysOption]\r\nMemberPortNo=0\r\n' >"$member/Option.ini"
"$wine" "$host_program" --mode 3 --back-end "$member_dll" --dir "$(windows_path "$member")" \
  >"$work/host.log" 2>&1 &
host_pid=$!
member_title=澜桥Vexa会员卡接口
main=$(await_window "$member_title")
await_listening_port " in member-card mode"
# send REQUEST: the PMS's request, and its reply.
send() {
  printf '%s' "$1" >"$work/request.xml"
  "$pms" --port "$port" "$work/request.xml" || fail "pmsclient failed on $1"
}
reply=$(send '<R type="WriteMemberCard"><I/><N>M-0420</N><A/><B/><C/></R>')
grep -q '<ResultCode>200</ResultCode>' <<<"$reply" || fail "the PMS's write was answered: $reply"
xdotool mousemove --window "$main" 100 100 click 1
xdotool key alt+t t
dialog=$(await_window 测试)
window_geometry "$dialog"
[ "$WIDTH"x"$HEIGHT" = 441x311 ] || fail "the member-card test dialog is ${WIDTH}x$HEIGHT"
click_at "24 16 75 25"    # 打开串口
click_at "160 16 75 25"   # Beep
click_at "118 221 75 25"  # 读卡: the card the PMS wrote, into the card number box
click_at "150 77 169 21"  # the alliance card
xdotool key Down
click_at "238 221 75 25"  # 写卡
read_11='<R type="ReadMemberCard"><I/><F>0</F><C>11</C></R>'
read_on_11() {
  reply=$(send "$read_11")
  grep -q '<ResultCode>200</ResultCode>' <<<"$reply"
}
within 30 read_on_11 || true
grep -q '<ResultCode>200</ResultCode><ResultMessage>读卡成功</ResultMessage><CardNo>M0420</CardNo>' \
  <<<"$reply" || fail "the test dialog wrote no card M-0420 on channel 11 through the DLL: $reply"
close_test_dialog
"$wine" wineboot --end-session >/dev/null 2>&1 || fail "wineboot --end-session failed"
await_process_end "$host_pid" || fail "the end of the session did not end KorvelHost.exe"
status=0
wait "$host_pid" || status=$?
host_pid=""
[ $status -eq 0 ] || fail "KorvelHost.exe ended with exit code $status"

"$wine" "$host_program" --mode 3 --back-end 'C:\missing.dll' --dir "$(windows_path "$member")" \
  >"$work/host.log" 2>&1 &
host_pid=$!
dismiss_message 提示
await_process_end "$host_pid" || fail "KorvelHost.exe without its DLL did not end"
status=0
wait "$host_pid" || status=$?
host_pid=""
[ $status -eq 1 ] || fail "KorvelHost.exe without its DLL ended with exit code $status"
iconv -f GBK -t UTF-8 "$member"/*.LOG | grep -qF 'The back end C:\missing.dll cannot be loaded' ||
  fail "the daily log does not name the missing DLL"

echo "test-win32-host ($edition): passed in $(($(date +%s) - start)) s"
