#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need. Idempotent.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  qt6-base-dev libexpat1-dev libsqlite3-dev libsodium-dev libgtest-dev
  libcpp-httplib-dev nlohmann-json3-dev
  unixodbc-dev libsqliteodbc odbc-postgresql postgresql
  xvfb xauth xdotool imagemagick fonts-wqy-microhei strace sqlite3 iproute2 procps
  clang libclang-rt-14-dev llvm ccache
  dpkg-dev lintian systemd adduser
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
