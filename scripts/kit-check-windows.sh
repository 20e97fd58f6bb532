#!/usr/bin/env bash
# Checks the integrator's kit of the Windows edition as scripts/kit-check.sh checks the
# Linux one: installs each edition's build (build-windows/<edition>, made by
# scripts/build-windows.sh) into a fresh temporary prefix, builds examples/ on its own
# against that prefix with the MinGW toolchain file (KorvelDemoHost.exe with its Win32
# windows, the example back-end DLLs), and under Wine runs the x86-64 ones: the demo host
# in police mode, and the installed KorvelHost.exe with the member-card DLL built from the
# installed header, one exchange each. Prints its time at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$(date +%s)
source scripts/lib/ccache.sh
# shellcheck source=lib/free-port.sh
. scripts/lib/free-port.sh
pmsclient=${BUILD_DIR:-build}/bin/pmsclient
wine=/usr/lib/wine/wine64
work=$(mktemp -d)
host_pid=
cleanup() {
  if [ -n "$host_pid" ]; then
    kill "$host_pid" 2>/dev/null || true
    wait "$host_pid" 2>/dev/null || true
  fi
  WINEPREFIX=$work/prefix-wine /usr/lib/wine/wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "kit-check-windows: $*" >&2
  exit 1
}

for target in win32:i686 win64:x86_64; do
  edition=${target%%:*} arch=${target#*:}
  prefix=$work/kit-$edition
  cmake --install "build-windows/$edition" --prefix "$prefix" >/dev/null
  # The toolchain finds libraries only under its roots: the package is named by its folder.
  cmake -S examples -B "$work/examples-$edition" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchains/mingw-$arch.cmake" \
    -DKORVEL_WINDOWS_DEPS="$korvel_cache/windows-deps/$edition" \
    -DKorvelDoorlock_DIR="$prefix/lib/cmake/KorvelDoorlock" "${launcher[@]}" >/dev/null
  cmake --build "$work/examples-$edition" -j2 >/dev/null
  for file in KorvelDemoHost.exe korvel-police-example.dll korvel-member-example.dll; do
    [ -f "$work/examples-$edition/$file" ] || fail "examples/ built against the $edition kit made no $file"
  done
  # A program of the kit binds the encoder DLLs of its bin/ when it loads: they go beside it.
  cp "$prefix/bin/rfdll.dll" "$prefix/bin/hotel1.dll" "$work/examples-$edition/"
done
echo "kit-check-windows: installed both editions, built examples/ against each kit"

export WINEPREFIX=$work/prefix-wine WINEDEBUG=-all
"$wine" wineboot -i >/dev/null 2>&1 || fail "wineboot failed"
"$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1 ||
  fail "Wine's null display driver could not be chosen"
/usr/lib/wine/wineserver -k
/usr/lib/wine/wineserver -w

# exchange PORT REQUEST EXPECTED PROGRAM ARGS...: runs PROGRAM --headless in $work/run under
# Wine, sends REQUEST once it listens on PORT, and compares the reply.
exchange() {
  local port=$1 request=$2 expected=$3 reply
  shift 3
  "$wine" "$@" --headless --dir 'Z:'"${work//\//\\}"'\run' >"$work/host.out" 2>&1 &
  host_pid=$!
  for _ in $(seq 300); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
    kill -0 "$host_pid" 2>/dev/null || fail "$1 ended: $(cat "$work/host.out")"
    sleep 0.1
  done
  reply=$(printf '%s' "$request" | "$pmsclient" --port "$port" -) || fail "pmsclient failed"
  "$wine" wineboot --end-session >/dev/null 2>&1
  wait "$host_pid" || fail "$1 ended with $?"
  host_pid=
  [ "$reply" = "$expected" ] || fail "$1 answered: $reply"
}

mkdir -p "$work/run"
port=$(free_port)
printf '[SysOption]\r\nPolicePortNo=%s\r\n[DemoGuest]\r\nRoomNo=0815\r\nName=Li Lei\r\nGenderID=1\r\n' \
  "$port" >"$work/run/Option.ini"
exchange "$port" '<Query/>' "<PoliceResponse><Guest><RoomNo>0815</RoomNo><EnterTime></EnterTime>\
<IdCardTypeID>11</IdCardTypeID><IdCardNo></IdCardNo><Name>Li Lei</Name><Nationality></Nationality>\
<GenderID>1</GenderID><SalutationID>2</SalutationID><CountryCode></CountryCode>\
<ProvinceCode></ProvinceCode><Address></Address><Birthday></Birthday></Guest></PoliceResponse>" \
  "$work/examples-win64/KorvelDemoHost.exe" --mode 2

port=$(free_port)
cp "$work/examples-win64/korvel-member-example.dll" "$work/run/"
printf '[SysOption]\r\nMemberPortNo=%s\r\nInterfaceMode=3\r\nBackEnd=korvel-member-example.dll\r\n' \
  "$port" >"$work/run/Option.ini"
exchange "$port" '<R type="WriteMemberCard"><I/><N>M-1</N><A/><B/><C/></R>' \
  "<DoorResponse><RequestID></RequestID><ResultCode>200</ResultCode><ResultMessage>写卡成功\
</ResultMessage><CardNo>M-1</CardNo><ExpireDate></ExpireDate><GuestName></GuestName><Score>\
</Score><Password></Password></DoorResponse>" \
  "$work/kit-win64/bin/KorvelHost.exe"
echo "kit-check-windows: the demo host and KorvelHost.exe with a DLL built against the kit answered"
echo "kit-check-windows: passed in $(($(date +%s) - start)) s"
