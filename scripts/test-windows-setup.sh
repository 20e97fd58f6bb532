#!/usr/bin/env bash
# Checks the setup program of the edition KORVEL_EDITION names (scripts/lib/wine-edition.sh)
# that scripts/build-windows-setup.sh made. The 32-bit one first statically: a 32-bit NSIS
# setup carrying exactly the edition's files, its programs those of build-windows/win32/bin.
# Then the edition's setup under Wine in a fresh prefix of its kind, through the real
# service manager: a silent install with /SERVICE over a program
# folder that already holds an Option.ini; the files, Start-menu entries and uninstaller in
# place; the service registered to start at boot and running; a PMS IssueCard answered
# through encoder-sim on COM1; `sc stop` stopping it with the stop line in the daily log and
# the card in Client.mdb; a start on a port another process holds failing, in the daily log
# and the service's exit code; an upgrade that keeps Option.ini, Client.mdb and a hotel's
# own rfdll.dll byte for byte, replaces the programs, puts back a program that was removed
# and starts the service again; a silent
# uninstall that removes the programs and the service and leaves the data; a new
# installation with a data folder of its own (/DATA=); a setup asked for /SERVICE whose
# service cannot start, which says why and exits 5; a setup started while an uninstaller's
# copy is still deleting, which waits for it and leaves a whole installation; the setup's
# language following the system's. Needs scripts/build-windows.sh,
# build-windows-setup.sh and the Linux build ($BUILD_DIR, default build) for encoder-sim and
# pmsclient.
set -euo pipefail
cd "$(dirname "$0")/.."
started=$SECONDS
# shellcheck source=lib/wine-edition.sh
. scripts/lib/wine-edition.sh
# shellcheck source=lib/within.sh
. scripts/lib/within.sh
skip_if_kernel_refuses_edition

version=$(sed -nE 's/^project\(KorvelDoorlock VERSION ([0-9.]+) .*/\1/p' CMakeLists.txt)
setup32=build-windows/KorvelDoorlock-$version-setup.exe
setup64=build-windows/KorvelDoorlock-$version-x64-setup.exe
setup=$setup64
[ "$edition" = win64 ] || setup=$setup32
build=${BUILD_DIR:-build}
sim=$build/bin/encoder-sim
pms=$build/bin/pmsclient
# shellcheck source=lib/wine-com-port.sh
. scripts/lib/wine-com-port.sh
programs=(KorvelDoorlock.exe KorvelDoorlock.com cardbench.exe cardbench-plain.exe encoder-check.exe
  KorvelHost.exe korvel-police-example.dll korvel-member-example.dll)
carried=("${programs[@]}" rfdll.dll hotel1.dll README.txt uninstall.exe)
stop_line=接口监听服务器已经停止。

work=$(mktemp -d)
sim_pid="" holder_pid=""
cleanup() {
  for pid in $holder_pid $sim_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  WINEPREFIX=$work/prefix "$wineserver" -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "test-windows-setup ($edition): $*" >&2
  exit 1
}
say() { echo "test-windows-setup ($edition): $*"; }

# ---- The 32-bit setup, statically --------------------------------------------------------

if [ "$edition" = win32 ]; then

file -b "$setup32" | grep -q '^PE32 executable (GUI) Intel 80386.*Nullsoft' ||
  fail "$setup32 is not a 32-bit NSIS setup: $(file -b "$setup32")"
7z l -slt "$setup32" >"$work/list32" || fail "7z cannot list $setup32"
sed -n "s/^Path = //p" "$work/list32" | grep -v "^\\\$PLUGINSDIR/" | grep -vxF "$setup32" |
  sort >"$work/carried32"
printf '%s\n' "${carried[@]}" | sort | diff -u - "$work/carried32" ||
  fail "$setup32 carries other files than the edition's"
7z x -o"$work/unpacked32" "$setup32" "${programs[@]}" rfdll.dll hotel1.dll >/dev/null ||
  fail "7z cannot unpack $setup32"
for name in "${programs[@]}" rfdll.dll hotel1.dll; do
  cmp -s "$work/unpacked32/$name" "build-windows/win32/bin/$name" ||
    fail "$name in $setup32 is not the one of build-windows/win32/bin"
done
say "$setup32 is a 32-bit setup carrying the 32-bit edition"
fi

# ---- The edition's setup under Wine ------------------------------------------------------

export WINEPREFIX=$work/prefix WINEDEBUG=-all
"$wine" wineboot -i >/dev/null 2>&1 || fail "wineboot failed"
# Programs make (hidden) windows: Wine's null display driver, from the next server start.
"$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1 ||
  fail "Wine's null display driver could not be chosen"
"$wineserver" -k
"$wineserver" -w
# Wine ends its services with its last program: the server stays while the service runs.
"$wineserver" -p >/dev/null 2>&1

start_encoder_sim "$sim"

# /D= takes the rest of the command line unquoted, and Wine quotes an argument with a space:
# a folder without one.
folder='C:\Hotel\Korvel'
installed=$WINEPREFIX/drive_c/Hotel/Korvel
menu=$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs/Korvel\ Doorlock
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\KorvelDoorlock'

# An earlier installation's settings in the program folder, which is the default data
# folder: the listener on a free port, the encoder on COM1.
mkdir -p "$installed"
printf '%s\r\n' '[SysOption]' DoorlockPortNo=0 '[DoorlockOption]' UseNativeDoorlockDb=1 \
  SaveDoorlockRecord=1 '[DoorLockOptions]' CommPort=COM1 HotelFlag=12ab34 >"$installed/Option.ini"

# Runs the edition's setup with the arguments given; it must end with 0.
run_setup() {
  local status=0
  "$wine" "$setup" "$@" >"$work/setup.out" 2>&1 || status=$?
  [ $status -eq 0 ] || fail "the setup $* exited with $status: $(cat "$work/setup.out")"
}

# The service's state as `sc query` names it (RUNNING, STOPPED, ...); empty when there is
# no such service.
service_state() {
  "$wine" sc query KorvelDoorlock >"$work/query.out" 2>&1 || return 0
  tr -d '\r' <"$work/query.out" | sed -nE 's/^ *STATE *: *[0-9]+ +([A-Z_]+).*/\1/p'
}

# Waits while the service is in a pending state; it must then be in state $1.
service_settled() {
  state=$(service_state)
  [[ $state != *_PENDING ]]
}
expect_service() {
  local state
  within 30 service_settled || true
  [ "$state" = "$1" ] || fail "the service is ${state:-not registered}, expected $1: $(cat "$work/query.out")"
}

# The daily logs of the data folder, as UTF-8 without carriage returns.
daily_log() {
  cat "$installed"/*.LOG 2>/dev/null | iconv -f GBK -t UTF-8 | tr -d '\r'
}

# The card records in the installation's Client.mdb.
records() {
  python3 -c 'import sqlite3, sys
print(sqlite3.connect(sys.argv[1]).execute("select count(*) from T_IssueCardRecord").fetchone()[0])' \
    "$installed/Client.mdb"
}

run_setup /S /SERVICE "/D=$folder"
for name in "${carried[@]}"; do
  [ -f "$installed/$name" ] || fail "the setup did not install $name"
done
for name in "${programs[@]}" rfdll.dll hotel1.dll; do
  cmp -s "$installed/$name" "$edition_dir/bin/$name" ||
    fail "the installed $name is not the one of $edition_dir/bin"
done
for link in 'Korvel Doorlock.lnk' 'Card test tool.lnk' 'Encoder check.lnk'; do
  [ -f "$menu/$link" ] || fail "no Start-menu entry $link"
done
"$wine" reg query "$uninstall_key" /v UninstallString >"$work/reg.out" 2>&1 ||
  fail "no uninstaller in Add/Remove Programs"
grep -qF "$folder\\uninstall.exe" "$work/reg.out" || fail "the uninstaller is registered as: $(cat "$work/reg.out")"
[ -f "$installed/Client.mdb" ] || fail "the setup made no Client.mdb in the data folder"
say "the silent setup installed the programs, the menu and the uninstaller"

# The service: registered to start at boot with the data folder, running, serving.
"$wine" reg query 'HKLM\System\CurrentControlSet\Services\KorvelDoorlock' >"$work/service.reg" 2>&1 ||
  fail "the service is not registered"
tr -d '\r' <"$work/service.reg" | grep -qE 'Start[[:space:]]+REG_DWORD[[:space:]]+0x2$' ||
  fail "the service does not start at boot: $(cat "$work/service.reg")"
grep -qF -- "--service --dir \"$folder\"" "$work/service.reg" ||
  fail "the service's command line: $(cat "$work/service.reg")"
expect_service RUNNING
port=$(daily_log | sed -nE 's/.*Listening on port ([0-9]+)$/\1/p' | tail -n1)
[ -n "$port" ] || fail "the running service wrote no listening line: $(daily_log)"
reply=$("$pms" --port "$port" issue --building 00 --floor 01 --room 02 \
  --checkin '2026-03-15 14:30:00' --checkout '2026-03-17 12:00:00') || fail "pmsclient failed: $reply"
grep -q '<ResultCode>200</ResultCode>' <<<"$reply" || fail "the service answered: $reply"
grep -q '^write ' "$work/journal" || fail "the encoder wrote no card"

"$wine" sc stop KorvelDoorlock >"$work/stop.out" 2>&1 || fail "sc stop failed: $(cat "$work/stop.out")"
expect_service STOPPED
daily_log | grep -qF "$stop_line" || fail "no stop line in the daily log: $(daily_log)"
tr -d '\r' <"$work/query.out" | grep -qE 'WIN32_EXIT_CODE *: *0 ' ||
  fail "the service stopped with an error: $(cat "$work/query.out")"
[ "$(records)" = 1 ] || fail "the card is not recorded in Client.mdb"
say "the service started, issued a card, and stopped on sc stop"

# A start-up that fails, here on a port another process holds, is in the daily log and is
# the service's exit code.
cp "$installed/Option.ini" "$work/Option.ini"
python3 -c 'import socket, sys, time
s = socket.socket(); s.bind(("0.0.0.0", 0)); s.listen()
print(s.getsockname()[1], flush=True); time.sleep(600)' >"$work/held-port" &
holder_pid=$!
within 10 test -s "$work/held-port" || true
held=$(cat "$work/held-port")
[ -n "$held" ] || fail "no port could be held"
sed -i "s/^DoorlockPortNo=0/DoorlockPortNo=$held/" "$installed/Option.ini"
"$wine" sc start KorvelDoorlock >"$work/start.out" 2>&1 || fail "sc start failed: $(cat "$work/start.out")"
expect_service STOPPED
tr -d '\r' <"$work/query.out" | grep -qE 'SERVICE_EXIT_CODE *: *1 ' ||
  fail "the failed start is not the service's exit code: $(cat "$work/query.out")"
daily_log | grep -q 'The service could not start' || fail "the failed start is not in the daily log"
say "a failed start of the service is in the daily log and its exit code"

# A setup asked for the service that then cannot start says so and exits 5, the programs
# installed.
status=0
"$wine" "$setup" /S /SERVICE "/D=$folder" >"$work/setup.out" 2>"$work/setup.err" || status=$?
[ $status -eq 5 ] || fail "a setup whose service did not start exited with $status"
grep -q 'The service KorvelDoorlock did not start (STATE *: *1 *STOPPED.*SERVICE_EXIT_CODE *: *1 ' \
  "$work/setup.err" || fail "the setup did not say why: $(cat "$work/setup.err")"
cp "$work/Option.ini" "$installed/Option.ini"
say "a setup whose service did not start said why and exited 5"

# An upgrade over data, which repairs as it goes: Option.ini and Client.mdb hold data,
# rfdll.dll is the hotel's own (a file the setup does not carry), README.txt is damaged
# and cardbench.exe gone, and both must come back.
printf 'HotelName=Test\r\n' >>"$installed/Option.ini"
cp "$edition_dir/bin/rfdll.dll" "$work/vendor-rfdll.dll"
printf 'the hotel vendor build' >>"$work/vendor-rfdll.dll"
cp "$work/vendor-rfdll.dll" "$installed/rfdll.dll"
echo damaged >"$installed/README.txt"
rm "$installed/cardbench.exe"
sha256sum "$installed/Option.ini" "$installed/Client.mdb" "$installed/rfdll.dll" >"$work/kept.sha"
run_setup /S "/D=$folder"
sha256sum -c --quiet "$work/kept.sha" || fail "the upgrade changed the data or the hotel's rfdll.dll"
cmp -s "$installed/README.txt" packaging/windows/README.txt || fail "the upgrade did not install"
cmp -s "$installed/cardbench.exe" "$edition_dir/bin/cardbench.exe" ||
  fail "the upgrade did not put back the program that was removed"
expect_service RUNNING
say "the upgrade kept Option.ini, Client.mdb and rfdll.dll, and the service"

status=0
"$wine" "$installed/uninstall.exe" /S "_?=$folder" >"$work/uninstall.out" 2>&1 || status=$?
[ $status -eq 0 ] || fail "the uninstaller exited with $status"
[ -z "$(service_state)" ] || fail "the service is still registered: $(cat "$work/query.out")"
for name in "${programs[@]}" README.txt; do
  [ ! -e "$installed/$name" ] || fail "the uninstaller left $name"
done
[ ! -e "$menu" ] || fail "the uninstaller left the Start-menu entries"
! "$wine" reg query "$uninstall_key" >/dev/null 2>&1 || fail "the uninstaller is still registered"
sha256sum -c --quiet "$work/kept.sha" || fail "the uninstaller changed the data or the hotel's rfdll.dll"
daily_log | grep -qF "$stop_line" || fail "the uninstaller removed the daily log"
say "the uninstaller removed the programs and the service, and left the data"

# A data folder of its own, named with /DATA=: the setup makes Client.mdb there and names it
# to the programs.
run_setup /S '/DATA=C:\Hotel\Data' "/D=$folder"
[ -f "$WINEPREFIX/drive_c/Hotel/Data/Client.mdb" ] || fail "no Client.mdb in the /DATA= folder"
"$wine" reg query 'HKLM\Software\Korvel\Doorlock' /v DataDir >"$work/data.reg" 2>&1 ||
  fail "the setup did not keep its data folder"
grep -qF 'C:\Hotel\Data' "$work/data.reg" || fail "the data folder is kept as: $(cat "$work/data.reg")"
say "/DATA= named the data folder"

# An uninstall as a deployment script runs it, returning while its copy in the temp folder
# goes on (stopping the service, then deleting), and a setup at once after it: the setup
# waits for that copy, which it proves by deleting its program file, and the installation it
# leaves is whole and serving.
temp_copies() { compgen -G "$WINEPREFIX/drive_c/users/*/Temp/~nsu*.tmp/*.exe" || true; }
run_setup /S /SERVICE "/D=$folder"
expect_service RUNNING
"$wine" "$installed/uninstall.exe" /S >"$work/uninstall.out" 2>&1 || fail "the uninstaller failed"
[ -n "$(temp_copies)" ] || fail "the uninstaller left no copy of itself at work"
run_setup /S /SERVICE "/D=$folder"
[ -z "$(temp_copies)" ] || fail "the setup returned while an uninstaller was at work: $(temp_copies)"
for name in "${carried[@]}"; do
  [ -f "$installed/$name" ] || fail "the uninstaller at work removed $name from the new installation"
done
"$wine" reg query "$uninstall_key" /v UninstallString >/dev/null 2>&1 ||
  fail "the uninstaller at work removed the new installation from Add/Remove Programs"
expect_service RUNNING
say "a setup right after an uninstall waited for it and installed whole"

# The setup speaks the system's language; without the
# service, which a system without the locale's fonts and files need not run.
"$wine" "$installed/uninstall.exe" /S "_?=$folder" >"$work/uninstall.out" 2>&1 ||
  fail "the uninstaller failed"
"$wineserver" -k
LC_ALL=zh_CN.UTF-8 "$wine" "$setup" /S "/D=$folder" >"$work/setup.out" 2>&1 ||
  fail "the setup failed on a Chinese system: $(cat "$work/setup.out")"
"$wine" reg query 'HKLM\Software\Korvel\Doorlock' /v Language >"$work/language.reg" 2>&1 || true
grep -qE 'Language +REG_SZ +2052' "$work/language.reg" ||
  fail "the setup did not speak Chinese on a Chinese system: $(cat "$work/language.reg")"
"$wineserver" -k
run_setup /S "/D=$folder"
"$wine" reg query 'HKLM\Software\Korvel\Doorlock' /v Language >"$work/language.reg" 2>&1 || true
grep -qE 'Language +REG_SZ +1033' "$work/language.reg" ||
  fail "the setup did not speak English on an English system: $(cat "$work/language.reg")"
say "the setup spoke Chinese or English as the system does"
say "done in $((SECONDS - started)) s"
