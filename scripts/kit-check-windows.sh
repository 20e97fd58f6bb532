#!/usr/bin/env bash
# Checks the integrator's kit of the Windows edition KORVEL_EDITION names
# (scripts/lib/wine-edition.sh) as scripts/kit-check.sh checks the Linux one: installs the
# edition's build (build-windows/<edition>, made by scripts/build-windows.sh) into a fresh
# temporary prefix, builds examples/ on its own against that prefix with the edition's
# MinGW toolchain file (KorvelDemoHost.exe with its Win32 windows, the example back-end
# DLLs), and runs them under Wine: the demo host in police mode, and the installed
# KorvelHost.exe with the member-card DLL built from the installed header, one exchange
# each. Prints its time at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$(date +%s)
# shellcheck source=lib/wine-edition.sh
. scripts/lib/wine-edition.sh
# shellcheck source=lib/within.sh
. scripts/lib/within.sh
skip_if_kernel_refuses_edition
source scripts/lib/ccache.sh
# shellcheck source=lib/free-port.sh
. scripts/lib/free-port.sh
pmsclient=${BUILD_DIR:-build}/bin/pmsclient
work=$(mktemp -d)
host_pid=
cleanup() {
  if [ -n "$host_pid" ]; then
    kill "$host_pid" 2>/dev/null || true
    wait "$host_pid" 2>/dev/null || true
  fi
  WINEPREFIX=$work/prefix-wine "$wineserver" -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "kit-check-windows ($edition): $*" >&2
  exit 1
}

kit=$work/kit
examples=$work/examples
cmake --install "$edition_dir" --prefix "$kit" >/dev/null
# The toolchain finds libraries only under its roots: the package is named by its folder.
cmake -S examples -B "$examples" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchains/mingw-$arch.cmake" \
  -DKORVEL_WINDOWS_DEPS="$korvel_cache/windows-deps/$edition" \
  -DKorvelDoorlock_DIR="$kit/lib/cmake/KorvelDoorlock" "${launcher[@]}" >/dev/null
cmake --build "$examples" -j2 >/dev/null
for file in KorvelDemoHost.exe korvel-police-example.dll korvel-member-example.dll; do
  [ -f "$examples/$file" ] || fail "examples/ built against the kit made no $file"
done
# A program of the kit binds the encoder DLLs of its bin/ when it loads: they go beside it.
cp "$kit/bin/rfdll.dll" "$kit/bin/hotel1.dll" "$examples/"
echo "kit-check-windows ($edition): installed the edition, built examples/ against its kit"

export WINEPREFIX=$work/prefix-wine WINEDEBUG=-all
"$wine" wineboot -i >/dev/null 2>&1 || fail "wineboot failed"
"$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1 ||
  fail "Wine's null display driver could not be chosen"
"$wineserver" -k
"$wineserver" -w

# Whether something listens on port $1 of this machine, or the host has ended.
listening_or_ended() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null || ! kill -0 "$host_pid" 2>/dev/null
}

# exchange PORT REQUEST EXPECTED PROGRAM ARGS...: runs PROGRAM --headless in $work/run under
# Wine, sends REQUEST once it listens on PORT, and compares the reply.
exchange() {
  local port=$1 request=$2 expected=$3 reply
  shift 3
  "$wine" "$@" --headless --dir 'Z:'"${work//\//\\}"'\run' >"$work/host.out" 2>&1 &
  host_pid=$!
  within 60 listening_or_ended "$port"
  kill -0 "$host_pid" 2>/dev/null || fail "$1 ended: $(cat "$work/host.out")"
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
  "$examples/KorvelDemoHost.exe" --mode 2

port=$(free_port)
cp "$examples/korvel-member-example.dll" "$work/run/"
printf '[SysOption]\r\nMemberPortNo=%s\r\nInterfaceMode=3\r\nBackEnd=korvel-member-example.dll\r\n' \
  "$port" >"$work/run/Option.ini"
exchange "$port" '<R type="WriteMemberCard"><I/><N>M-1</N><A/><B/><C/></R>' \
  "<DoorResponse><RequestID></RequestID><ResultCode>200</ResultCode><ResultMessage>写卡成功\
</ResultMessage><CardNo>M-1</CardNo><ExpireDate></ExpireDate><GuestName></GuestName><Score>\
</Score><Password></Password></DoorResponse>" \
  "$kit/bin/KorvelHost.exe"
echo "kit-check-windows ($edition): the demo host and KorvelHost.exe with a DLL built against the kit answered"
echo "kit-check-windows ($edition): passed in $(($(date +%s) - start)) s"
