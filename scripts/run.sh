#!/usr/bin/env bash
# Installs what is missing, builds, and runs the door-lock interface server with the
# encoder simulator standing in for the card encoder on COM1. Everything of the run
# (Option.ini, Client.mdb, the daily logs, the simulated card) lives in ${RUN_DIR:-run/}.
# Windowed when a display exists, headless otherwise; Ctrl-C stops it.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh
bin=$PWD/${BUILD_DIR:-build}/bin
run_dir=$(mkdir -p "${RUN_DIR:-run}" && cd "${RUN_DIR:-run}" && pwd)

export KORVEL_SERIAL_DIR=$run_dir/serial
mkdir -p "$KORVEL_SERIAL_DIR"
# A blank card lies on the simulated encoder: 24 zero bytes.
[ -f "$run_dir/card.hex" ] || printf '%048d\n' 0 >"$run_dir/card.hex"

"$bin/encoder-sim" --link "$KORVEL_SERIAL_DIR/COM1" --card "$run_dir/card.hex" \
  --journal "$run_dir/encoder.journal" &
sim=$!
trap 'kill $sim 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -e "$KORVEL_SERIAL_DIR/COM1" ] && break; sleep 0.05; done

"$bin/KorvelDoorlock" --dir "$run_dir" --init-db
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  "$bin/KorvelDoorlock" --dir "$run_dir"
else
  "$bin/KorvelDoorlock" --dir "$run_dir" --headless
fi
