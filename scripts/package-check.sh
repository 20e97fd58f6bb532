#!/usr/bin/env bash
# Makes the Debian packages from the build in ${BUILD_DIR:-build} (built first if it is not
# up to date) with `cpack -G DEB`, into ${BUILD_DIR:-build}/package/, and checks them:
# korvel-doorlock (the headless server, no Qt), korvel-doorlock-qt (the windows),
# korvel-doorlock-tools (encoder-sim, pmsclient) and korvel-doorlock-dev (the kit).
# - `dpkg-deb -c` lists in each its programs or files, their manual pages (section 8 for
#   the server, 5 for Option.ini, 1 for the others), its copyright and changelog, and
#   nothing under /var or /etc: no package carries an Option.ini (but the server's example
#   among its documents) or a Client.mdb, so none can ever overwrite them;
# - the server's package depends on adduser and on no Qt library;
# - lintian reports no error and no warning for any, and no unstripped static library nor
#   program built without hardening;
# - the unit, as the package installs it, passes `systemd-analyze verify` without a word
#   against a root that holds the unpacked packages (and fails there without the server),
#   and `systemd-analyze security` rates it 2.5 or below;
# - the programs unpacked into a scratch root (`dpkg -x`) run from there: --init-db makes
#   Client.mdb in a fresh data folder, the headless server issues a card through
#   encoder-sim (from the same root) to pmsclient, and stops on SIGTERM.
# With KORVEL_PACKAGE_INSTALL=system (CI sets it: its machine is thrown away), it also
# installs the four packages into this system with `dpkg -i`: the service's user in
# dialout, the installed server serving as that user on its data folder, a reinstall over
# that folder keeping Option.ini and Client.mdb byte for byte, and a purge of all four that
# leaves them and says so. Everything else happens in a temporary folder, removed at the
# end.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
build_dir=${BUILD_DIR:-build}
[ -d "$build_dir" ] || ./scripts/build.sh

work=$(mktemp -d)
server_pid=
sim_pid=
cleanup() {
  for pid in $server_pid $sim_pid; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "package-check: $*" >&2
  exit 1
}

cmake --build "$build_dir" -j"$(nproc)" >"$work/build.out" 2>&1 ||
  { tail -50 "$work/build.out" >&2; fail "the build failed"; }

rm -rf "$build_dir/package"
(cd "$build_dir" && cpack -G DEB -B "$PWD/package" >"$work/cpack.out" 2>&1) ||
  { cat "$work/cpack.out" >&2; fail "cpack failed"; }
# The four packages, each with the files it must hold (as dpkg-deb lists them).
declare -A deb must_hold
must_hold[korvel-doorlock]="/usr/bin/KorvelDoorlock /usr/lib/korvel/librfdll.so
  /usr/lib/korvel/libhotel1.so /usr/lib/korvel/korvel-status-http.so /usr/lib/systemd/system/korvel-doorlock.service
  /usr/share/man/man8/KorvelDoorlock.8.gz /usr/share/man/man5/Option.ini.5.gz
  /usr/share/doc/korvel-doorlock/examples/Option.ini"
must_hold[korvel-doorlock-qt]="/usr/bin/KorvelHost /usr/bin/cardbench /usr/bin/cardbench-plain
  /usr/lib/korvel/korvel-qt-windows.so /usr/share/man/man1/KorvelHost.1.gz
  /usr/share/man/man1/cardbench.1.gz /usr/share/man/man1/cardbench-plain.1.gz"
must_hold[korvel-doorlock-tools]="/usr/bin/encoder-sim /usr/bin/pmsclient
  /usr/share/man/man1/encoder-sim.1.gz /usr/share/man/man1/pmsclient.1.gz"
must_hold[korvel-doorlock-dev]="/usr/include/korvel/app/InterfaceHost.h
  /usr/include/korvel/backend/korvel_backend.h /usr/lib/korvel/libhost.a
  /usr/lib/cmake/KorvelDoorlock/KorvelDoorlockConfig.cmake"
packages=(korvel-doorlock korvel-doorlock-qt korvel-doorlock-tools korvel-doorlock-dev)
made=("$build_dir"/package/*.deb)
[ ${#made[@]} -eq ${#packages[@]} ] || fail "expected ${#packages[@]} packages: ${made[*]}"
for name in "${packages[@]}"; do
  [ -f "$build_dir/package/${name}_"*.deb ] || fail "cpack made no package $name"
  deb[$name]=$(realpath "$build_dir/package/${name}_"*.deb)
  dpkg-deb -c "${deb[$name]}" | awk '{print $6}' | sed 's/^\.//' >"$work/files"
  for file in ${must_hold[$name]} /usr/share/doc/$name/copyright /usr/share/doc/$name/changelog.gz; do
    grep -qx "$file" "$work/files" || fail "the package $name lacks $file"
  done
  if grep -vx '/usr/share/doc/korvel-doorlock/examples/Option.ini' "$work/files" |
    grep -E '^/(var|etc)/|Option\.ini$|Client\.mdb'; then
    fail "the package $name carries data or configuration files (above)"
  fi
  lintian --fail-on error,warning -I "${deb[$name]}" >"$work/lintian.out" 2>&1 ||
    { cat "$work/lintian.out" >&2; fail "lintian reports errors or warnings for $name"; }
  if grep -E 'unstripped-static-library|hardening-no-' "$work/lintian.out"; then
    fail "lintian finds unstripped or unhardened files in $name (above)"
  fi
  echo "package-check: made $name ($(du -k "${deb[$name]}" | cut -f1) KiB, installed" \
    "$(dpkg-deb -f "${deb[$name]}" Installed-Size) KiB); lintian: no error, no warning," \
    "$(grep -c '^I:' "$work/lintian.out" || true) notes"
done
server_depends=$(dpkg-deb -f "${deb[korvel-doorlock]}" Depends)
grep -q adduser <<<"$server_depends" || fail "the server's package does not depend on adduser"
! grep -qi qt <<<"$server_depends" || fail "the headless server's package depends on Qt: $server_depends"

# The unit as installed: systemd-analyze looks up the programs it names and the units it
# depends on under --root, which holds the unpacked package and this system's own units,
# and its manual page through man on the root's manual pages.
root=$work/root
for name in "${packages[@]}"; do dpkg-deb -x "${deb[$name]}" "$root"; done
unit=$root/usr/lib/systemd/system/korvel-doorlock.service
cp -rn /usr/lib/systemd/system/. "$root/usr/lib/systemd/system/"
verify() {
  MANPATH=$root/usr/share/man systemd-analyze verify --root="$root" "$unit" >"$work/verify.out" 2>&1
}
mv "$root/usr/bin/KorvelDoorlock" "$work/"
if verify || ! grep -q 'KorvelDoorlock is not executable' "$work/verify.out"; then
  cat "$work/verify.out" >&2
  fail "systemd-analyze verify did not miss the server's program"
fi
mv "$work/KorvelDoorlock" "$root/usr/bin/"
verify || { cat "$work/verify.out" >&2; fail "systemd-analyze verify refused the unit"; }
! grep . "$work/verify.out" >&2 || fail "systemd-analyze verify warned (above)"
systemd-analyze security --offline=yes --root="$root" --threshold=25 "$unit" >"$work/security.out" 2>&1 ||
  { cat "$work/security.out" >&2; fail "systemd-analyze security rates the unit above 2.5"; }
echo "package-check: the unit: $(grep -o 'Overall exposure level.*' "$work/security.out")"

# shellcheck source=lib/free-port.sh
. scripts/lib/free-port.sh

# start_encoder BIN DIR: encoder-sim of BIN with a blank card, on DIR/COM1 as root:dialout
# with mode 660, as a serial port is.
start_encoder() {
  printf '01%046d\n' 0 >"$2/card"
  "$1/encoder-sim" --link "$2/COM1" --card "$2/card" >/dev/null 2>&1 &
  sim_pid=$!
  for _ in $(seq 200); do [ -e "$2/COM1" ] && break; sleep 0.05; done
  [ -e "$2/COM1" ] || fail "encoder-sim made no $2/COM1"
  chgrp dialout "$(readlink -f "$2/COM1")"
  chmod 660 "$(readlink -f "$2/COM1")"
}

# serve DIR PORT COMMAND...: runs COMMAND --headless on DIR (which gets Option.ini naming
# PORT and saving a record per card) with its encoder on COM1 of DIR, and returns once it
# listens.
serve() {
  local dir=$1 port=$2
  shift 2
  printf '[SysOption]\r\nDoorlockPortNo=%s\r\n[DoorlockOption]\r\nSaveDoorlockRecord=1\r\n' \
    "$port" >"$dir/Option.ini"
  KORVEL_SERIAL_DIR=$dir "$@" --headless --dir "$dir" >"$work/server.out" 2>&1 &
  server_pid=$!
  for _ in $(seq 200); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && return 0
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.05
  done
  cat "$work/server.out" >&2
  fail "$* does not listen on port $port"
}

# issue_card BIN PORT: a card issued through the server on PORT with BIN's pmsclient.
issue_card() {
  local reply
  reply=$("$1/pmsclient" --port "$2" issue --building 00 --floor 01 --room 01 \
    --checkin '2008-03-15 14:30:00' --checkout '2008-03-17 12:00:00' --guest 'Li Lei')
  case $reply in
    *'<ResultCode>200</ResultCode>'*'<CardNo>110803151430</CardNo>'*) ;;
    *) fail "the card was not issued: $reply" ;;
  esac
}

# Stops the server (it must end with status 0) and the encoder.
stop_both() {
  kill -TERM "$server_pid"
  wait "$server_pid" || fail "the server ended with status $?"
  server_pid=
  kill "$sim_pid"
  wait "$sim_pid" 2>/dev/null || true
  sim_pid=
}

# card_rows DIR: how many card records DIR/Client.mdb holds.
card_rows() {
  sqlite3 "$1/Client.mdb" 'SELECT count(*) FROM T_IssueCardRecord'
}

data=$work/data
mkdir -p "$data"
"$root/usr/bin/KorvelDoorlock" --init-db --dir "$data" >/dev/null
[ "$(card_rows "$data")" = 0 ] || fail "--init-db made no empty Client.mdb"
start_encoder "$root/usr/bin" "$data"
port=$(free_port)
serve "$data" "$port" "$root/usr/bin/KorvelDoorlock"
issue_card "$root/usr/bin" "$port"
stop_both
[ "$(card_rows "$data")" = 1 ] || fail "the card issued left no record in Client.mdb"
echo "package-check: the unpacked server issued a card, recorded it and stopped"

if [ "${KORVEL_PACKAGE_INSTALL:-}" = system ]; then
  all_debs=()
  for name in "${packages[@]}"; do all_debs+=("${deb[$name]}"); done
  dpkg -i "${all_debs[@]}" >"$work/dpkg.out" 2>&1 || { cat "$work/dpkg.out" >&2; fail "dpkg -i failed"; }
  id -nG korvel-doorlock | grep -qw dialout || fail "korvel-doorlock is not in dialout"
  state=/var/lib/korvel-doorlock
  [ ! -e "$state" ] || fail "$state exists before the service ever started"
  # What systemd does for StateDirectory= at the first start, and the unit's first step.
  install -d -o korvel-doorlock -g korvel-doorlock "$state"
  as_service=(setpriv --reuid=korvel-doorlock --regid=korvel-doorlock --init-groups --)
  "${as_service[@]}" /usr/bin/KorvelDoorlock --init-db --dir "$state" >/dev/null
  # The encoder's line is open to dialout only: the card proves the user's group.
  start_encoder /usr/bin "$state"
  port=$(free_port)
  serve "$state" "$port" "${as_service[@]}" /usr/bin/KorvelDoorlock
  issue_card /usr/bin "$port"
  stop_both
  [ "$(card_rows "$state")" = 1 ] || fail "the installed server recorded no card"
  sum=$(sha256sum "$state/Option.ini" "$state/Client.mdb")
  dpkg -i "${all_debs[@]}" >"$work/dpkg.out" 2>&1 || { cat "$work/dpkg.out" >&2; fail "reinstall failed"; }
  [ "$(sha256sum "$state/Option.ini" "$state/Client.mdb")" = "$sum" ] ||
    fail "a reinstall changed Option.ini or Client.mdb"
  dpkg --purge korvel-doorlock-dev korvel-doorlock-qt korvel-doorlock-tools korvel-doorlock \
    >"$work/purge.out" 2>&1 ||
    { cat "$work/purge.out" >&2; fail "dpkg --purge failed"; }
  grep -q "kept $state" "$work/purge.out" || { cat "$work/purge.out" >&2; fail "purge said nothing"; }
  sed 's/^/package-check: purge: /' "$work/purge.out"
  [ "$(sha256sum "$state/Option.ini" "$state/Client.mdb")" = "$sum" ] ||
    fail "a purge changed Option.ini or Client.mdb"
  rm -r "$state"
  deluser --system korvel-doorlock >/dev/null 2>&1
  echo "package-check: installed, served as korvel-doorlock, reinstalled and purged keeping the data"
fi
