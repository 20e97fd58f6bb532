#!/usr/bin/env bash
# Checks the Windows edition: the file kinds, exports and imports of both editions
# (scripts/check-windows-binaries.sh), then the x86-64 edition under Wine: encoder-check.exe
# opens COM1 through our rfdll.dll and hotel1.dll, where COM1 is the pseudo-terminal of a
# Linux encoder-sim, writes a key card and reads it back; the simulator's card file and
# journal must show exactly that. Then encoder-check.exe built for cdecl binds stand-in
# vendor DLLs, the unit tests built for Windows run, and the door-lock end-to-end tests
# run against KorvelDoorlock.exe --headless (the ctest label "wine"). Needs
# scripts/build-windows.sh and the Linux build ($BUILD_DIR, default build). All of it
# shares one Wine prefix in one temporary folder.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/check-windows-binaries.sh

bin=build-windows/win64/bin
build=${BUILD_DIR:-build}
sim=$build/bin/encoder-sim
wine=/usr/lib/wine/wine64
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
  WINEPREFIX=$work/prefix /usr/lib/wine/wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "test-windows: $*" >&2
  exit 1
}

export WINEPREFIX=$work/prefix WINEDEBUG=-all
"$wine" wineboot -i >/dev/null 2>&1 || fail "wineboot failed"
# No display here: Wine's null display driver lets programs make windows all the same, as
# on a Windows PC. It applies from the next start of the prefix's Wine server.
"$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1 ||
  fail "Wine's null display driver could not be chosen"
/usr/lib/wine/wineserver -k
/usr/lib/wine/wineserver -w

start_encoder_sim "$sim"

status=0
"$wine" "$bin/encoder-check.exe" "COM1:9600,n,8,1" >"$work/check.out" 2>&1 || status=$?
tr -d '\r' <"$work/check.out"
[ $status -eq 0 ] || fail "encoder-check.exe exited with $status"

card=$(tr -d ' \n' <"$work/card")
[ "$card" = "$expected" ] || fail "card holds $card, expected $expected"
printf 'open\nbeep 10\nwrite %s\nread\n' "$expected" >"$work/journal.expected"
diff -u "$work/journal.expected" "$work/journal" || fail "the encoder's journal differs"
echo "test-windows: encoder-check.exe wrote and read the card through COM1 under Wine"

# A library that is not ours, with the other calling convention: the stand-in vendor DLLs
# (tests/windows/vendor-dll, built apart, cdecl) in place of ours, bound by encoder-check
# built with KORVEL_ENCODER_CALLCONV=cdecl. The x86-64 pair runs under Wine; of the
# 32-bit pair, where the convention changes the symbols, the names are compared.
source scripts/lib/ccache.sh
for target in win32:i686 win64:x86_64; do
  edition=${target%%:*} arch=${target#*:}
  toolchain=$PWD/cmake/toolchains/mingw-$arch.cmake
  cmake -S tests/windows/vendor-dll -B "build-windows/vendor-$edition" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" "${launcher[@]}" >/dev/null
  cmake --build "build-windows/vendor-$edition" -j2 >/dev/null
  cmake -S . -B "build-windows/cdecl-$edition" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DKORVEL_WINDOWS_DEPS="$korvel_cache/windows-deps/$edition" \
    -DKORVEL_ENCODER_CALLCONV=cdecl "${launcher[@]}" >/dev/null
  cmake --build "build-windows/cdecl-$edition" -j2 --target encoder-check >/dev/null
  mkdir -p "$work/vendor-$edition"
  cp "build-windows/cdecl-$edition/bin/encoder-check.exe" \
    "build-windows/vendor-$edition"/bin/{rfdll,hotel1}.dll "$work/vendor-$edition/"
done

objdump=i686-w64-mingw32-objdump
for dll in rfdll hotel1; do
  wanted=$("$objdump" -p "$work/vendor-win32/encoder-check.exe" |
    sed -n "/DLL Name: $dll.dll/,/^\$/p" | awk 'NF == 3 && $2 ~ /^[0-9]+$/ {print $3}' | sort)
  offered=$("$objdump" -p "$work/vendor-win32/$dll.dll" |
    sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p' |
    sort)
  [ -n "$wanted" ] && [ "$wanted" = "$offered" ] ||
    fail "32-bit cdecl encoder-check.exe wants $dll.dll: $wanted; the stand-in offers: $offered"
done

status=0
"$wine" "$work/vendor-win64/encoder-check.exe" "COM1:9600,n,8,1" >"$work/vendor.out" 2>&1 ||
  status=$?
tr -d '\r' <"$work/vendor.out"
[ $status -eq 0 ] || fail "encoder-check.exe with the stand-in vendor DLLs exited with $status"
grep -q '^opencomm COM1:9600,n,8,1: 42' <(tr -d '\r' <"$work/vendor.out") ||
  fail "encoder-check.exe did not reach the stand-in vendor DLLs"
echo "test-windows: encoder-check.exe built for cdecl bound the stand-in vendor DLLs"

# The unit tests built for Windows: the platform layer's files, the text codec (code page
# 936), and the fault tests of the daily log and the record store (faults planned at the
# file functions and in SQLite's OS layer), against the same cases as on Linux.
status=0
"$wine" build-windows/win64/test-bin/korvel-windows-tests.exe >"$work/unit.out" 2>&1 || status=$?
tr -d '\r' <"$work/unit.out" | grep -vE '^\[ +(RUN|OK) +\]'
[ $status -eq 0 ] || fail "the unit tests under Wine exited with $status"
grep -q '^\[  PASSED  \] [1-9]' <(tr -d '\r' <"$work/unit.out") ||
  fail "the unit tests under Wine ran no test"

# A hotel's folders have Chinese names. The programs run from C:\酒店\前台\ (a copy of the
# edition): KorvelDoorlock.com --init-db makes Client.mdb there, --headless finds
# Option.ini there, writes its daily log there and records a card in that Client.mdb.
pms=$build/bin/pmsclient
stop_line=接口监听服务器已经停止。
desk=$WINEPREFIX/drive_c/酒店/前台
mkdir -p "$desk"
cp "$bin"/* "$desk/"
printf '%s\r\n' '[SysOption]' DoorlockPortNo=0 '[DoorlockOption]' UseNativeDoorlockDb=1 \
  SaveDoorlockRecord=1 '[DoorLockOptions]' CommPort=COM1 HotelFlag=12ab34 >"$desk/Option.ini"

# Starts $1 --headless with the other arguments, its output in $work/headless.out, and
# sets server_pid and port once it listens.
start_headless() {
  "$wine" "$1" --headless "${@:2}" >"$work/headless.out" 2>&1 &
  server_pid=$!
  port=""
  for _ in $(seq 300); do
    port=$(tr -d '\r' <"$work/headless.out" | sed -n 's/^Listening on port //p')
    [ -n "$port" ] && return 0
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
  done
  cat "$work/headless.out" >&2
  fail "$1 --headless did not start"
}

# Issues a card for room $1 through the server on $port; the reply must be 200.
issue_card() {
  local reply
  reply=$("$pms" --port "$port" issue --building 00 --floor 01 --room "$1" \
    --checkin '2026-03-15 14:30:00' --checkout '2026-03-17 12:00:00') ||
    fail "pmsclient failed: $reply"
  grep -q '<ResultCode>200</ResultCode>' <<<"$reply" || fail "room $1 was answered: $reply"
}

# Waits for the server to end; it must end with 0 and its output hold the stop line.
expect_stopped() {
  for _ in $(seq 150); do
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$server_pid" 2>/dev/null && fail "the server did not stop on $1"
  local status=0
  wait "$server_pid" || status=$?
  [ $status -eq 0 ] || fail "the server stopped on $1 with exit code $status"
  grep -q "$stop_line" <(tr -d '\r' <"$work/headless.out") || fail "no stop line after $1"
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
kill -INT "$server_pid"
expect_stopped Ctrl+C
[ "$(records_in "$desk/Client.mdb")" = 1 ] || fail "the card is not recorded in the Chinese folder"
ls "$desk"/*.LOG >/dev/null 2>&1 || fail "no daily log in the Chinese folder"
echo "test-windows: the server ran from C:\\酒店\\前台\\ with its files there"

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
echo "test-windows: the end of the session stopped the headless server"

# The door-lock end-to-end tests, built a second time with the server command swapped for
# KorvelDoorlock.com (the console program) under Wine; each claims a COM port of its own in
# the shared prefix.
cmake -S . -B "$build" -DKORVEL_WINE_EDITION="$PWD/$bin" >/dev/null
cmake --build "$build" -j2 --target doorlock_e2e_wine_tests >/dev/null
ctest --test-dir "$build" -L wine -j2 --output-on-failure --no-tests=error ||
  fail "the door-lock tests under Wine failed"
