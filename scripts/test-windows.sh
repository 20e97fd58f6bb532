#!/usr/bin/env bash
# Checks the Windows edition: the file kinds, exports and imports of both editions
# (scripts/check-windows-binaries.sh), then the x86-64 edition under Wine: encoder-check.exe
# opens COM1 through our rfdll.dll and hotel1.dll, where COM1 is the pseudo-terminal of a
# Linux encoder-sim, writes a key card and reads it back; the simulator's card file and
# journal must show exactly that. Needs scripts/build-windows.sh and the Linux build
# (build/bin/encoder-sim). Everything it makes lives in one temporary folder.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/check-windows-binaries.sh

bin=build-windows/win64/bin
sim=${BUILD_DIR:-build}/bin/encoder-sim
wine=/usr/lib/wine/wine64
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
ln -sfn "$(readlink -f "$work/pty")" "$WINEPREFIX/dosdevices/com1"

status=0
"$wine" "$bin/encoder-check.exe" "COM1:9600,n,8,1" >"$work/check.out" 2>&1 || status=$?
tr -d '\r' <"$work/check.out"
[ $status -eq 0 ] || fail "encoder-check.exe exited with $status"

card=$(tr -d ' \n' <"$work/card")
[ "$card" = "$expected" ] || fail "card holds $card, expected $expected"
printf 'open\nbeep 10\nwrite %s\nread\n' "$expected" >"$work/journal.expected"
diff -u "$work/journal.expected" "$work/journal" || fail "the encoder's journal differs"
echo "test-windows: encoder-check.exe wrote and read the card through COM1 under Wine"
