#!/usr/bin/env bash
# Installs what is missing and builds everything into ${BUILD_DIR:-build}.
# KORVEL_WARNINGS_AS_ERRORS=ON (as CI sets it) makes every compiler warning an error.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
build_dir=${BUILD_DIR:-build}
source scripts/lib/ccache.sh
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} "${launcher[@]}" \
  -DKORVEL_WARNINGS_AS_ERRORS=${KORVEL_WARNINGS_AS_ERRORS:-OFF} >/dev/null
cmake --build "$build_dir" -j"$(nproc)"
