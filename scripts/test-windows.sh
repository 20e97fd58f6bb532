#!/usr/bin/env bash
# Checks the Windows edition that KORVEL_EDITION names (scripts/lib/wine-edition.sh: win32,
# the default, under 32-bit Wine; or win64): the file kinds, exports and imports of both
# editions (scripts/check-windows-binaries.sh), then under Wine: encoder-check.exe opens COM1
# through our rfdll.dll and hotel1.dll, where COM1 is the pseudo-terminal of a Linux
# encoder-sim, writes a key card and reads it back; the simulator's card file and journal
# must show exactly that. Then the same programs with stand-in vendor DLLs built __cdecl and
# __stdcall in place of ours (one build of the programs serves both): encoder-check.exe, and
# KorvelDoorlock.com --headless issuing a card and reading it back, its daily log naming the
# convention. Then the unit tests built for Windows, the programs in Chinese folders, the
# end of the session, the door-lock end-to-end tests against KorvelDoorlock.com --headless
# (the ctest label "wine"), and KorvelHost.exe with the example back ends. Needs
# scripts/build-windows.sh and the Linux build ($BUILD_DIR, default build). All of it shares
# one Wine prefix in one temporary folder.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=lib/wine-edition.sh
. scripts/lib/wine-edition.sh
# shellcheck source=lib/within.sh
. scripts/lib/within.sh
skip_if_kernel_refuses_edition
./scripts/check-windows-binaries.sh

bin=$edition_dir/bin
build=${BUILD_DIR:-build}
sim=$build/bin/encoder-sim
pms=$build/bin/pmsclient
# shellcheck source=lib/wine-com-port.sh
. scripts/lib/wine-com-port.sh
# The block encoder-check writes.
expected=0112345602032C0100081231235909010112000000235900

work=$(mktemp -d)
sim_pid="" server_pid=""
cleanup() {
  for pid in $server_pid $sim_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  WINEPREFIX=$work/prefix "$wineserver" -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "test-windows ($edition): $*" >&2
  exit 1
}
say() { echo "test-windows ($edition): $*"; }

export WINEPREFIX=$work/prefix WINEDEBUG=-all
"$wine" wineboot -i >/dev/null 2>&1 || fail "wineboot failed"
# No display here: Wine's null display driver lets programs make windows all the same, as
# on a Windows PC. It applies from the next start of the prefix's Wine server.
"$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1 ||
  fail "Wine's null display driver could not be chosen"
"$wineserver" -k
"$wineserver" -w

start_encoder_sim "$sim"

# The convention lines encoder-check prints: on 32-bit Windows, "<dll> follows <convention>"
# for each library; elsewhere none.
conventions_seen() { tr -d '\r' <"$1" | sed -n 's/^\(rfdll.dll\|hotel1.dll\) follows //p' | sort -u; }
# What conventions_seen must print for libraries built with convention $1.
conventions_expected() { [ "$edition" = win64 ] || echo "__$1"; }

status=0
"$wine" "$bin/encoder-check.exe" "COM1:9600,n,8,1" >"$work/check.out" 2>&1 || status=$?
tr -d '\r' <"$work/check.out"
[ $status -eq 0 ] || fail "encoder-check.exe exited with $status"
[ "$(conventions_seen "$work/check.out")" = "$(conventions_expected stdcall)" ] ||
  fail "encoder-check.exe did not find our DLLs __stdcall"

card=$(tr -d ' \n' <"$work/card")
[ "$card" = "$expected" ] || fail "card holds $card, expected $expected"
printf 'open\nbeep 10\nwrite %s\nread\n' "$expected" >"$work/journal.expected"
diff -u "$work/journal.expected" "$work/journal" || fail "the encoder's journal differs"
say "encoder-check.exe wrote and read the card through COM1"

# Starts $1 --headless with the other arguments, its output in $work/headless.out, and
# sets server_pid and port once it listens.
listening() {
  port=$(tr -d '\r' <"$work/headless.out" | sed -n 's/^Listening on port //p')
  [ -n "$port" ] || ! kill -0 "$server_pid" 2>/dev/null
}
start_headless() {
  "$wine" "$1" --headless "${@:2}" >"$work/headless.out" 2>&1 &
  server_pid=$!
  port=""
  within 60 listening
  [ -n "$port" ] && return 0
  cat "$work/headless.out" >&2
  fail "$1 --headless did not start"
}

# Waits for the server to end; it must end with 0 and its output hold the stop line.
stop_line=接口监听服务器已经停止。
server_ended() { ! kill -0 "$server_pid" 2>/dev/null; }
expect_stopped() {
  within 30 server_ended || fail "the server did not stop on $1"
  local status=0
  wait "$server_pid" || status=$?
  [ $status -eq 0 ] || fail "the server stopped on $1 with exit code $status"
  grep -q "$stop_line" <(tr -d '\r' <"$work/headless.out") || fail "no stop line after $1"
}

# ---- Vendor DLLs of either convention ----------------------------------------------------

# Libraries that are not ours, built each way (tests/windows/vendor-dll: cdecl and stdcall),
# in place of ours beside the very programs of $bin: encoder-check.exe binds them, and
# KorvelDoorlock.com --headless issues a card through them and reads it back. The stand-in
# journals each call into $journal; on 32-bit Windows the daily log names the convention.
# shellcheck source=lib/stand-in-vendor.sh
. scripts/lib/stand-in-vendor.sh
room_card=0112AB340001120100260315143026031712000000235900
for convention in cdecl stdcall; do
  vendor=$(stand_in_vendor $convention) || fail "the $convention stand-in DLLs did not build"
  desk=$WINEPREFIX/drive_c/vendor-$convention
  mkdir -p "$desk"
  cp "$bin"/encoder-check.exe "$bin"/KorvelDoorlock.com "$desk/"
  cp "$vendor"/{rfdll,hotel1}.dll "$desk/"
  journal=$work/stand-in-$convention.journal
  export STAND_IN_JOURNAL="C:\\vendor-$convention\\calls.journal"

  status=0
  "$wine" "$desk/encoder-check.exe" "COM1:9600,n,8,1" >"$work/vendor.out" 2>&1 || status=$?
  tr -d '\r' <"$work/vendor.out"
  [ $status -eq 0 ] || fail "encoder-check.exe with the $convention stand-ins exited with $status"
  grep -q '^opencomm COM1:9600,n,8,1: 42' <(tr -d '\r' <"$work/vendor.out") ||
    fail "encoder-check.exe did not reach the $convention stand-ins"
  [ "$(conventions_seen "$work/vendor.out")" = "$(conventions_expected $convention)" ] ||
    fail "encoder-check.exe did not find the stand-ins __$convention"

  rm -f "$desk/calls.journal"
  printf '%s\r\n' '[SysOption]' DoorlockPortNo=0 '[DoorlockOption]' SaveDoorlockRecord=1 \
    '[DoorLockOptions]' CommPort=COM1 HotelFlag=12ab34 >"$desk/Option.ini"
  "$wine" "$desk/KorvelDoorlock.com" --init-db >"$work/init.out" 2>&1 ||
    fail "--init-db beside the $convention stand-ins failed"
  start_headless "$desk/KorvelDoorlock.com"
  reply=$("$pms" --port "$port" issue --building 00 --floor 01 --room 18 \
    --checkin '2026-03-15 14:30:00' --checkout '2026-03-17 12:00:00') ||
    fail "pmsclient failed: $reply"
  issued='<DoorResponse><RequestID></RequestID><ResultCode>200</ResultCode><ResultMessage>发卡成功</ResultMessage><CardNo>1182603151430</CardNo></DoorResponse>'
  [ "$reply" = "$issued" ] || fail "an IssueCard through the $convention stand-ins was answered: $reply"
  reply=$("$pms" --port "$port" read) || fail "pmsclient failed: $reply"
  read_back='<DoorResponse><RequestID></RequestID><ResultCode>200</ResultCode><ResultMessage>读卡成功</ResultMessage><CardNo>1182603151430</CardNo></DoorResponse>'
  [ "$reply" = "$read_back" ] || fail "a ReadCard through the $convention stand-ins was answered: $reply"
  kill -INT "$server_pid"
  expect_stopped Ctrl+C
  tr -d '\r' <"$desk/calls.journal" | grep -vx dv_beep >"$journal"
  printf '%s\n' "opencomm COM1:9600,n,8,1" "wrkey_t5557 $room_card" "rdkey_t5557 $room_card" \
    closecomm | diff -u - "$journal" || fail "the $convention stand-ins were called otherwise"
  log=$(iconv -f GBK -t UTF-8 "$desk"/*.LOG | tr -d '\r')
  for dll in rfdll.dll hotel1.dll; do
    if [ "$edition" = win32 ]; then
      grep -q " 编码器库 $dll 调用约定: __$convention\$" <<<"$log" ||
        fail "the daily log does not say that $dll follows __$convention"
    fi
  done
  say "encoder-check.exe and KorvelDoorlock.com served the __$convention stand-in DLLs"
done
unset STAND_IN_JOURNAL

# The unit tests built for Windows: the platform layer's files, the text codec (code page
# 936), and the fault tests of the daily log and the record store (faults planned at the
# file functions and in SQLite's OS layer), against the same cases as on Linux.
status=0
"$wine" "$edition_dir/test-bin/korvel-windows-tests.exe" >"$work/unit.out" 2>&1 || status=$?
tr -d '\r' <"$work/unit.out" | grep -vE '^\[ +(RUN|OK) +\]'
[ $status -eq 0 ] || fail "the unit tests under Wine exited with $status"
grep -q '^\[  PASSED  \] [1-9]' <(tr -d '\r' <"$work/unit.out") ||
  fail "the unit tests under Wine ran no test"

# A hotel's folders have Chinese names. The programs run from C:\酒店\前台\ (a copy of the
# edition): KorvelDoorlock.com --init-db makes Client.mdb there, --headless finds
# Option.ini there, writes its daily log there and records a card in that Client.mdb.
desk=$WINEPREFIX/drive_c/酒店/前台
mkdir -p "$desk"
cp "$bin"/* "$desk/"
# The status view on a port nobody holds now.
status_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
printf '%s\r\n' '[SysOption]' DoorlockPortNo=0 "StatusPort=$status_port" '[DoorlockOption]' \
  UseNativeDoorlockDb=1 SaveDoorlockRecord=1 '[DoorLockOptions]' CommPort=COM1 HotelFlag=12ab34 \
  >"$desk/Option.ini"

# Issues a card for room $1 through the server on $port; the reply must be 200.
issue_card() {
  local reply
  reply=$("$pms" --port "$port" issue --building 00 --floor 01 --room "$1" \
    --checkin '2026-03-15 14:30:00' --checkout '2026-03-17 12:00:00') ||
    fail "pmsclient failed: $reply"
  grep -q '<ResultCode>200</ResultCode>' <<<"$reply" || fail "room $1 was answered: $reply"
}

# The card records in the Client.mdb at $1.
records_in() {
  python3 -c 'import sqlite3, sys
print(sqlite3.connect(sys.argv[1]).execute("select count(*) from T_IssueCardRecord").fetchone()[0])' "$1"
}

"$wine" "$desk/KorvelDoorlock.com" --init-db >"$work/init.out" 2>&1 || fail "--init-db failed"
[ -f "$desk/Client.mdb" ] || fail "--init-db made no Client.mdb in the Chinese folder"
start_headless "$desk/KorvelDoorlock.com"
issue_card 11
# While it serves: its status, and an online backup that holds the card just answered.
status=0
"$wine" "$desk/KorvelDoorlock.com" --status >"$work/status.out" 2>&1 || status=$?
[ $status -eq 0 ] || fail "--status exited with $status: $(cat "$work/status.out")"
grep -q 'IssueCard 1 served, 0 failed' "$work/status.out" ||
  fail "--status printed: $(cat "$work/status.out")"
"$wine" "$desk/KorvelDoorlock.com" --backup 'C:\酒店\前台\备份.mdb' >"$work/backup.out" 2>&1 ||
  fail "--backup failed: $(cat "$work/backup.out")"
[ "$(records_in "$desk/备份.mdb")" = 1 ] || fail "the backup does not hold the card"
kill -INT "$server_pid"
expect_stopped Ctrl+C
[ "$(records_in "$desk/Client.mdb")" = 1 ] || fail "the card is not recorded in the Chinese folder"
ls "$desk"/*.LOG >/dev/null 2>&1 || fail "no daily log in the Chinese folder"
say "the server ran from C:\\酒店\\前台\\ with its files there"
status=0
"$wine" "$desk/KorvelDoorlock.com" --status >"$work/status.out" 2>&1 || status=$?
[ $status -eq 2 ] || fail "--status of a stopped server exited with $status: $(cat "$work/status.out")"
say "--status told a serving and a stopped server, --backup held the card"

version=$(sed -nE 's/^project\(KorvelDoorlock VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)
for program in KorvelDoorlock.com KorvelDoorlock.exe KorvelHost.exe cardbench.exe cardbench-plain.exe; do
  printed=$("$wine" "$bin/$program" --version 2>/dev/null | tr -d '\r') || true
  [ "$printed" = "${program%.*} $version" ] || fail "$program --version printed: $printed"
done
say "every program printed its version $version"

# The end of the Windows session stops a headless server as Ctrl+C does, although a
# program that loads user32 gets no console event for it: KorvelDoorlock.exe, which a
# service or a scheduled task starts with --headless, learns it through a hidden window
# (Wine makes windows without a display through its null display driver, chosen above).
# Its data folder is named with --dir, in Chinese too.
data=$WINEPREFIX/drive_c/酒店/数据
mkdir -p "$data"
cp "$desk/Option.ini" "$data/"
"$wine" "$bin/KorvelDoorlock.exe" --init-db --dir 'C:\酒店\数据' >"$work/init.out" 2>&1 ||
  fail "--init-db --dir failed"
start_headless "$bin/KorvelDoorlock.exe" --dir 'C:\酒店\数据'
issue_card 12
"$wine" wineboot --end-session >/dev/null 2>&1 || fail "wineboot --end-session failed"
expect_stopped "the end of the session"
[ "$(records_in "$data/Client.mdb")" = 1 ] || fail "the card is not recorded after the session end"
say "the end of the session stopped the headless server"

# The door-lock end-to-end tests, built a second time with the server command swapped for
# KorvelDoorlock.com (the console program) under Wine; each claims a COM port of its own in
# the shared prefix.
cmake -S . -B "$build" -DKORVEL_WINE_EDITION="$PWD/$bin" -DKORVEL_WINE_LOADER="$wine" >/dev/null
cmake --build "$build" -j2 --target doorlock_e2e_wine_tests >/dev/null
ctest --test-dir "$build" -L wine -j2 --output-on-failure --no-tests=error ||
  fail "the door-lock tests under Wine failed"

# ---- Back-end libraries: KorvelHost.exe with the example DLLs --------------------------

# KorvelHost.exe --headless in C:\korvel-host with the police example, the member-card
# example, the police example built __cdecl, and the libraries it must refuse
# ($edition_dir/test-bin), each refused with its line on standard error and in the daily
# log and exit code 1.
cdecl_build=build-windows/cdecl-$edition
source scripts/lib/ccache.sh
cmake -S . -B "$cdecl_build" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchains/mingw-$arch.cmake" \
  -DKORVEL_WINDOWS_DEPS="$korvel_cache/windows-deps/$edition" -DKORVEL_BACKEND_CALLCONV=cdecl \
  "${launcher[@]}" >/dev/null
cmake --build "$cdecl_build" -j2 --target korvel-police-example >/dev/null
host_dir=$WINEPREFIX/drive_c/korvel-host
mkdir -p "$host_dir"
cp "$bin"/KorvelHost.exe "$bin"/rfdll.dll "$bin"/hotel1.dll "$bin"/korvel-police-example.dll \
  "$bin"/korvel-member-example.dll "$edition_dir"/test-bin/korvel-broken-*.dll "$host_dir/"
cp "$cdecl_build/bin/korvel-police-example.dll" "$host_dir/korvel-police-cdecl.dll"
printf '%s\r\n' '[SysOption]' PolicePortNo=0 MemberPortNo=0 >"$host_dir/Option.ini"

# Runs KorvelHost.exe with $1 (mode) and $2 (library in C:\korvel-host) until it listens.
start_host() {
  start_headless "$host_dir/KorvelHost.exe" --mode "$1" --back-end "C:\\korvel-host\\$2" \
    --dir 'C:\korvel-host'
}
# Sends the request $1 to the host on $port and prints the reply.
send() {
  printf '%s' "$1" >"$work/request.xml"
  "$pms" --port "$port" "$work/request.xml" || fail "pmsclient failed on $1"
}
end_host() {
  "$wine" wineboot --end-session >/dev/null 2>&1 || fail "wineboot --end-session failed"
  expect_stopped "the end of the session"
}

guest='<PoliceResponse><Guest><RoomNo>0808</RoomNo><EnterTime>2026-03-15 14:30:00</EnterTime><IdCardTypeID>11</IdCardTypeID><IdCardNo>110101199001011234</IdCardNo><Name>李雷</Name><Nationality>CHN</Nationality><GenderID>1</GenderID><SalutationID>2</SalutationID><CountryCode>156</CountryCode><ProvinceCode>110000</ProvinceCode><Address>北京市东城区</Address><Birthday>1990-01-01</Birthday></Guest></PoliceResponse>'
# The police example, and on x86-64, which has one convention, the same built for cdecl
# (refused on 32-bit Windows, below).
served=(korvel-police-example.dll)
[ "$edition" = win32 ] || served+=(korvel-police-cdecl.dll)
for library in "${served[@]}"; do
  start_host 2 "$library"
  reply=$(send '<Query/>')
  [ "$reply" = "$guest" ] || fail "$library answered: $reply"
  end_host
done
say "KorvelHost.exe answered with the police example DLL's guest"

start_host 3 korvel-member-example.dll
reply=$(send '<R type="WriteMemberCard"><I/><N>M-0815</N><A>李四</A><B>2030-12-31</B><C>100</C></R>')
grep -q '<ResultCode>200</ResultCode><ResultMessage>写卡成功</ResultMessage><CardNo>M-0815</CardNo>' \
  <<<"$reply" || fail "the member example's write was answered: $reply"
reply=$(send '<R type="ReadMemberCard"><I/><F>1</F></R>')
[ "$reply" = '<DoorResponse><RequestID></RequestID><ResultCode>200</ResultCode><ResultMessage>读卡成功</ResultMessage><CardNo>M0815</CardNo><ExpireDate>2030-12-31</ExpireDate><GuestName>李四</GuestName><Score>100</Score><Password>123456</Password></DoorResponse>' ] ||
  fail "the member example's read was answered: $reply"
end_host
say "KorvelHost.exe wrote and read a member card through the example DLL"

# refused LIBRARY LINE: KorvelHost.exe --mode 2 with LIBRARY ends with 1 and says LINE.
refused() {
  local status=0 log
  "$wine" "$host_dir/KorvelHost.exe" --mode 2 --back-end "C:\\korvel-host\\$1" --headless \
    --dir 'C:\korvel-host' >"$work/refused.out" 2>"$work/refused.err" || status=$?
  [ $status -eq 1 ] || fail "KorvelHost.exe with $1 ended with $status"
  [ "$(tr -d '\r' <"$work/refused.err")" = "KorvelHost.exe: $2" ] ||
    fail "KorvelHost.exe with $1 said: $(cat "$work/refused.err")"
  log=$(cat "$host_dir"/*.LOG | iconv -f GBK -t UTF-8 | tr -d '\r')
  grep -qF " $2" <<<"$log" || fail "the daily log lacks: $2"
}
refused missing.dll 'The back end C:\korvel-host\missing.dll cannot be loaded: there is no such file.'
refused korvel-broken-no-version.dll 'The back end C:\korvel-host\korvel-broken-no-version.dll has no function korvel_backend_version: it is no back end of this kind, or not of this version.'
refused korvel-broken-other-version.dll 'The back end C:\korvel-host\korvel-broken-other-version.dll cannot serve: it speaks back-end interface version 2 and this host version 1.'
say "KorvelHost.exe refused a missing DLL, one without its version and one of another"
[ "$edition" = win32 ] || exit 0

refused korvel-police-cdecl.dll 'The back end C:\korvel-host\korvel-police-cdecl.dll cannot serve: its functions are __cdecl and this host calls them __stdcall (build it with the convention korvel_backend.h states).'
say "KorvelHost.exe refused the police example built __cdecl"

# The 32-bit example DLLs by their code: plain export names; the example's functions
# __stdcall (the callee takes its arguments off the stack: ret $0xc for the guest's three)
# and its version 1; the cdecl build's plain ret and version 0x101, which the host refused.
objdump=i686-w64-mingw32-objdump
# The code of the function $2 in DLL $1, from its symbol to the next.
function_code() {
  "$objdump" -d "$1" | awk -v name="$2" '/^[0-9a-f]+ <.*>:$/ {inside = index($0, "<" name) > 0}
    inside'
}
for dll in "$bin"/korvel-police-example.dll "$cdecl_build"/bin/korvel-police-example.dll \
  "$bin"/korvel-member-example.dll; do
  names=$("$objdump" -p "$dll" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
    sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p')
  grep -qx korvel_backend_version <<<"$names" || fail "$dll does not export korvel_backend_version"
  if grep -q '@' <<<"$names"; then fail "$dll exports decorated names: $names"; fi
done
stdcall=$bin/korvel-police-example.dll
cdecl=$cdecl_build/bin/korvel-police-example.dll
function_code "$stdcall" _korvel_police_current_guest@12 | grep -qE 'ret +\$0xc' ||
  fail "$stdcall: korvel_police_current_guest is not __stdcall"
function_code "$stdcall" _korvel_backend_version@0 | grep -qE 'mov +\$0x1,%eax' ||
  fail "$stdcall: korvel_backend_version does not return 1"
function_code "$cdecl" _korvel_police_current_guest | grep -qE '[[:space:]]ret[[:space:]]*$' ||
  fail "$cdecl: korvel_police_current_guest is not __cdecl"
function_code "$cdecl" _korvel_backend_version | grep -qE 'mov +\$0x101,%eax' ||
  fail "$cdecl: korvel_backend_version does not return 0x101"
say "the 32-bit example DLLs are __stdcall with plain names; the cdecl build says so"
