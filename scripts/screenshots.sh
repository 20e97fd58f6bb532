#!/usr/bin/env bash
# Takes a picture of every window of both editions into docs/screenshots/: the Qt windows of
# the Linux build (build/, scripts/build.sh) and the Win32 windows of the x86-64 Windows
# build under Wine (build-windows/win64, scripts/build-windows.sh), named
# <linux|windows>-<window>.png. Each program runs on an Xvfb display of the script's own,
# with the door-lock server on encoder-sim, and is driven like an operator would: menus by
# their Alt keys, the administrator password typed in. With no window manager, a picture
# shows the window's client area and menu bar, without the title bar.
# Usage: scripts/screenshots.sh [linux|windows]...   (no argument: both editions)
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh >/dev/null

linux_bin=$(realpath -m "${BUILD_DIR:-build}/bin")
windows_bin=$PWD/build-windows/win64/bin
windows_test_bin=$PWD/build-windows/win64/test-bin
out=$PWD/docs/screenshots
password=${KORVEL_ADMIN_PASSWORD:-tervad}
editions=("${@:-linux}")
[ $# -gt 0 ] || editions=(linux windows)
for edition in "${editions[@]}"; do
  case $edition in
    linux) program=$linux_bin/KorvelDoorlock ;;
    windows) program=$windows_bin/KorvelDoorlock.exe ;;
    *) echo "screenshots: no edition $edition" >&2; exit 2 ;;
  esac
  [ -x "$program" ] || { echo "screenshots: $program is missing" >&2; exit 1; }
done
mkdir -p "$out"

name=screenshots
# shellcheck source=lib/wine-desktop.sh
. scripts/lib/wine-desktop.sh

# The encoder the door-lock server and the card test tools reach: COM1 of the Linux
# programs' serial folder, and COM1 of the Wine prefix.
start_encoder_sim "$linux_bin/encoder-sim" COM1
export KORVEL_SERIAL_DIR=$work
# The test programs of the Windows build find the encoder libraries on Wine's search path.
WINEPATH=$(windows_path "$windows_bin")
export WINEPATH

program_pid=""
stop_program() {
  [ -z "$program_pid" ] || kill "$program_pid" 2>/dev/null
  program_pid=""
}
cleanup_hooks+=(stop_program)

# Starts the edition's program $2 (a Linux path) with the arguments that follow.
start() {
  local edition=$1 program=$2
  shift 2
  if [ "$edition" = windows ]; then
    "$wine" "$program" "$@" >"$work/program.log" 2>&1 &
  else
    "$program" "$@" >"$work/program.log" 2>&1 &
  fi
  program_pid=$!
}

# A folder holding the door-lock server's Option.ini (any free port, the encoder on COM1)
# and its Client.mdb, named as the edition's program names it.
server_folder() {
  local edition=$1 dir
  dir=$(mktemp -d "$work/server.XXXX")
  printf '[SysOption]\r\nDoorlockPortNo=0\r\nMemberPortNo=0\r\n[DoorLockOptions]\r\nCommPort=COM1\r\nHotelFlag=12ab34\r\n' \
    >"$dir/Option.ini"
  if [ "$edition" = windows ]; then windows_path "$dir"; else echo "$dir"; fi
}

# Saves the window called $2 as <edition>-$3.png; prints its id.
shoot() {
  local edition=$1 caption=$2 picture=$3 window
  window=$(await_window "$caption")
  sleep 1  # the window paints itself after it is mapped
  import -window "$window" "$out/$edition-$picture.png"
  echo "$window"
}

# Types the keys $2... into the window $1, the pointer over it.
keys() {
  local window=$1
  shift
  xdotool mousemove --window "$window" 20 60
  xdotool windowfocus --sync "$window"
  xdotool key --delay 150 "$@"
}

# Gives the administrator password to the prompt that the last command opened.
give_password() {
  local prompt
  prompt=$(shoot "$1" 请输入管理员密码 password)
  xdotool mousemove --window "$prompt" 150 46
  xdotool type --delay 30 "$password"
  xdotool key Return
}

# The door-lock server's windows: the main window, the about box, the password prompt, the
# settings dialog, the change-password dialog and the door-lock test dialog.
doorlock_windows() {
  local edition=$1 program=$2 dir main dialog
  dir=$(server_folder "$edition")
  start "$edition" "$program" --dir "$dir" --init-db
  wait "$program_pid" || fail "$edition: --init-db failed"
  start "$edition" "$program" --dir "$dir"
  main=$(shoot "$edition" 澜桥Vexa门锁接口 main-window)

  keys "$main" alt+h a
  dialog=$(shoot "$edition" "关于 澜桥Vexa门锁接口" about)
  keys "$dialog" space

  keys "$main" alt+t o
  give_password "$edition"
  dialog=$(shoot "$edition" 科维尔门锁接口设置 settings)
  keys "$dialog" Escape

  keys "$main" alt+t c
  give_password "$edition"
  dialog=$(shoot "$edition" 更改管理员密码 change-password)
  keys "$dialog" Escape

  keys "$main" alt+t t
  shoot "$edition" 测试 doorlock-test >/dev/null
  stop_program
}

# The member-card test dialog, opened from the main window of a member-card host.
member_windows() {
  local edition=$1 main
  if [ "$edition" = windows ]; then
    start windows "$windows_test_bin/win32-dialog-probe.exe" member-test "$(server_folder windows)"
  else
    start linux "$linux_bin/KorvelDemoHost" --mode 3 --dir "$(server_folder linux)"
    main=$(await_window 澜桥Vexa会员卡接口)
    keys "$main" alt+t t
  fi
  shoot "$edition" 测试 member-test >/dev/null
  stop_program
}

# The card test tool's two editions.
card_tool_windows() {
  local edition=$1 full=$2 plain=$3
  start "$edition" "$full"
  shoot "$edition" 科维尔07测试工具 card-tool >/dev/null
  stop_program
  start "$edition" "$plain"
  shoot "$edition" Form1 card-tool-plain >/dev/null
  stop_program
}

for edition in "${editions[@]}"; do
  if [ "$edition" = linux ]; then
    doorlock_windows linux "$linux_bin/KorvelDoorlock"
    member_windows linux
    card_tool_windows linux "$linux_bin/cardbench" "$linux_bin/cardbench-plain"
  else
    doorlock_windows windows "$windows_bin/KorvelDoorlock.exe"
    member_windows windows
    card_tool_windows windows "$windows_bin/cardbench.exe" "$windows_bin/cardbench-plain.exe"
  fi
done
ls "$out"
