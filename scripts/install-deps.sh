#!/usr/bin/env bash
# Installs the Debian packages that are missing. Idempotent.
#   install-deps.sh        what building, running and testing everything need
#   install-deps.sh run    only what building and running the server and encoder-sim need
# Another apt or dpkg holding the package lock (an unattended upgrade, a second terminal) is
# waited for, at most KORVEL_APT_LOCK_WAIT seconds (default 600), with a word on standard error.
set -euo pipefail

run_packages=(
  cmake g++ make pkg-config ccache
  qt6-base-dev libexpat1-dev libsqlite3-dev libsodium-dev unixodbc-dev libgtest-dev
  libcpp-httplib-dev nlohmann-json3-dev
  fonts-wqy-microhei
)
packages=("${run_packages[@]}"
  libsqliteodbc odbc-postgresql postgresql
  xvfb xauth xdotool imagemagick strace sqlite3 iproute2 procps
  clang libclang-rt-14-dev llvm
  dpkg-dev lintian systemd adduser
)
case "${1:-}" in
  "") ;;
  run) packages=("${run_packages[@]}") ;;
  *)
    echo "usage: install-deps.sh [run]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

# apt-get with the package lock waited for; any other failure is apt-get's own.
apt_get() {
  local deadline=$((SECONDS + ${KORVEL_APT_LOCK_WAIT:-600})) told="" status errors
  errors=$(mktemp)
  while :; do
    status=0
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=10 "$@" 2>"$errors" ||
      status=$?
    [ $status -ne 0 ] && grep -qE 'Could not get lock|Unable to (acquire|lock)' "$errors" &&
      [ $SECONDS -lt "$deadline" ] || break
    if [ -z "$told" ]; then
      echo "install-deps: another apt or dpkg holds the package lock; waiting for it" \
        "(at most ${KORVEL_APT_LOCK_WAIT:-600} s)..." >&2
      told=1
    fi
    sleep 2
  done
  cat "$errors" >&2
  rm -f "$errors"
  if [ $status -ne 0 ] && [ -n "$told" ]; then
    echo "install-deps: the package lock was still held after ${KORVEL_APT_LOCK_WAIT:-600} s;" \
      "run this again once the other apt or dpkg has finished" >&2
  fi
  return $status
}

echo "install-deps: installing ${missing[*]}" >&2
apt_get update
apt_get install -y --no-install-recommends "${missing[@]}"
