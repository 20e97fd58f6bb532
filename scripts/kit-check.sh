#!/usr/bin/env bash
# Checks the integrator's kit as an integrator meets it: makes a product build without
# the tests (and without looking for GoogleTest) in ${KIT_BUILD_DIR:-build-kit},
# installs it into a fresh temporary prefix, builds examples/ on its own against that
# prefix (not this tree), runs an installed program to prove its library path, then runs
# the demo host built there in police mode and in member-card mode, headless, and checks
# one exchange of each with pmsclient, and one of the installed KorvelHost with the police
# example library built there. All but the product build lives in a temporary
# folder, removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${KIT_BUILD_DIR:-build-kit}
source scripts/lib/ccache.sh
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} -DBUILD_TESTING=OFF \
  "${launcher[@]}" \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON --no-warn-unused-cli >/dev/null
cmake --build "$build_dir" -j"$(nproc)" >/dev/null
work=$(mktemp -d)
host_pid=
cleanup() {
  [ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null && wait "$host_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

prefix=$work/prefix
cmake --install "$build_dir" --prefix "$prefix" >/dev/null
cmake -S examples -B "$work/examples" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/examples" -j"$(nproc)" >/dev/null
"$prefix/bin/KorvelDoorlock" --help >/dev/null
demo_host=$work/examples/KorvelDemoHost
pmsclient=$prefix/bin/pmsclient

# shellcheck source=lib/free-port.sh
. scripts/lib/free-port.sh
# shellcheck source=lib/within.sh
. scripts/lib/within.sh

# start_host MODE PORT [ARGS]: runs the demo host (or the installed KorvelHost with ARGS)
# headless in $work/run with Option.ini as written there, and returns once it listens on
# PORT.
# Whether something listens on port $1 of this machine, or the host has ended.
listening_or_ended() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null || ! kill -0 "$host_pid" 2>/dev/null
}

start_host() {
  local program=$demo_host
  [ $# -gt 2 ] && program=$prefix/bin/KorvelHost
  "$program" --mode "$1" "${@:3}" --headless --dir "$work/run" >"$work/run/host.out" 2>&1 &
  host_pid=$!
  within 30 listening_or_ended "$2"
  (exec 3<>"/dev/tcp/127.0.0.1/$2") 2>/dev/null && return 0
  echo "kit-check: the demo host in mode $1 does not listen on port $2" >&2
  cat "$work/run/host.out" >&2
  return 1
}

stop_host() {
  kill -TERM "$host_pid"
  wait "$host_pid"
  host_pid=
}

# expect NAME ACTUAL EXPECTED
expect() {
  if [ "$2" != "$3" ]; then
    printf 'kit-check: %s\n  got:      %s\n  expected: %s\n' "$1" "$2" "$3" >&2
    exit 1
  fi
}

mkdir -p "$work/run"
port=$(free_port)
printf '[SysOption]\r\nPolicePortNo=%s\r\n[DemoGuest]\r\nRoomNo=0815\r\nName=Li Lei\r\nGenderID=1\r\n' \
  "$port" >"$work/run/Option.ini"
start_host 2 "$port"
reply=$(echo '<Query/>' | "$pmsclient" --port "$port" -)
stop_host
expect "police reply" "$reply" "<PoliceResponse><Guest><RoomNo>0815</RoomNo><EnterTime></EnterTime>\
<IdCardTypeID>11</IdCardTypeID><IdCardNo></IdCardNo><Name>Li Lei</Name><Nationality></Nationality>\
<GenderID>1</GenderID><SalutationID>2</SalutationID><CountryCode></CountryCode>\
<ProvinceCode></ProvinceCode><Address></Address><Birthday></Birthday></Guest></PoliceResponse>"

port=$(free_port)
printf '[SysOption]\r\nMemberPortNo=%s\r\n' "$port" >"$work/run/Option.ini"
start_host 3 "$port"
write=$(echo '<R type="WriteMemberCard"><I/><N>M-0042</N><A>Li Lei</A><B>2030-12-31</B><C>7</C></R>' |
  "$pmsclient" --port "$port" -)
read=$(echo '<R type="ReadMemberCard"><I/><F>1</F></R>' | "$pmsclient" --port "$port" -)
stop_host
expect "member write reply" "$write" "<DoorResponse><RequestID></RequestID><ResultCode>200\
</ResultCode><ResultMessage>写卡成功</ResultMessage><CardNo>M-0042</CardNo><ExpireDate>\
</ExpireDate><GuestName></GuestName><Score></Score><Password></Password></DoorResponse>"
expect "member read reply" "$read" "<DoorResponse><RequestID></RequestID><ResultCode>200\
</ResultCode><ResultMessage>读卡成功</ResultMessage><CardNo>M0042</CardNo><ExpireDate>\
2030-12-31</ExpireDate><GuestName>Li Lei</GuestName><Score>7</Score><Password>123456</Password>\
</DoorResponse>"
# The installed KorvelHost with the police example built from the installed header.
port=$(free_port)
printf '[SysOption]\r\nPolicePortNo=%s\r\n' "$port" >"$work/run/Option.ini"
start_host 2 "$port" --back-end "$work/examples/korvel-police-example.so"
reply=$(echo '<Query/>' | "$pmsclient" --port "$port" -)
stop_host
expect "KorvelHost police reply" "${reply%%<Name>*}" "<PoliceResponse><Guest><RoomNo>0808</RoomNo>\
<EnterTime>2026-03-15 14:30:00</EnterTime><IdCardTypeID>11</IdCardTypeID><IdCardNo>110101199001011234\
</IdCardNo>"
echo "kit-check: installed, built examples/ against the package, both modes answered, and\
 KorvelHost served the police example built there"
