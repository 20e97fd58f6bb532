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
sim=${BUILD_DIR:-build}/bin/encoder-sim
wine=/usr/lib/wine/wine64
# shellcheck source=lib/wine-com-port.sh
. scripts/lib/wine-com-port.sh
# The block encoder-check writes.
expected=0112345602032C0100081231235909010112000000235900

work=$(mktemp -d)
sim_pid=""
cleanup() {
  if [ -n "$sim_pid" ]; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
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

echo 000000000000000000000000000000000000000000000000 >"$work/card"
"$sim" --link "$work/pty" --card "$work/card" --journal "$work/journal" >"$work/sim.out" &
sim_pid=$!
for _ in $(seq 100); do
  grep -q '^ready ' "$work/sim.out" && break
  sleep 0.1
done
grep -q '^ready ' "$work/sim.out" || fail "encoder-sim did not start"
link_com_port 1 "$work/pty" || fail "COM1 could not be linked to the simulator"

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
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DKORVEL_WINDOWS_DEPS="$PWD/build-windows/deps/$edition" \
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

# The unit tests built for Windows: the platform layer's files and the text codec (code
# page 936) against the same cases as on Linux.
status=0
"$wine" build-windows/win64/test-bin/korvel-windows-tests.exe >"$work/unit.out" 2>&1 || status=$?
tr -d '\r' <"$work/unit.out" | grep -vE '^\[ +(RUN|OK) +\]'
[ $status -eq 0 ] || fail "the unit tests under Wine exited with $status"
grep -q '^\[  PASSED  \] [1-9]' <(tr -d '\r' <"$work/unit.out") ||
  fail "the unit tests under Wine ran no test"

# The door-lock end-to-end tests, built a second time with the server command swapped for
# KorvelDoorlock.exe under Wine; each claims a COM port of its own in the shared prefix.
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -DKORVEL_WINE_EDITION="$PWD/$bin" >/dev/null
cmake --build "$build" -j2 --target doorlock_e2e_wine_tests >/dev/null
ctest --test-dir "$build" -L wine -j2 --output-on-failure --no-tests=error ||
  fail "the door-lock tests under Wine failed"
