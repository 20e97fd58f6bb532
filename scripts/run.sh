#!/usr/bin/env bash
# Installs what running needs, builds the three programs it runs, and runs the door-lock
# interface server with the encoder simulator standing in for the card encoder on COM1.
# Everything of the run (Option.ini, Client.mdb, the daily logs, the simulated card) lives
# in ${RUN_DIR:-run/}. Windowed when a display exists, headless otherwise; Ctrl-C stops it.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh run
build_dir=${BUILD_DIR:-build}
source scripts/lib/ccache.sh
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} "${launcher[@]}" \
  >/dev/null
# The server (with its Qt windows module), the simulator and the PMS client of "Try it".
cmake --build "$build_dir" -j"$(nproc)" --target KorvelDoorlock encoder-sim pmsclient
bin=$PWD/$build_dir/bin
run_dir=$(mkdir -p "${RUN_DIR:-run}" && cd "${RUN_DIR:-run}" && pwd)

export KORVEL_SERIAL_DIR=$run_dir/serial
mkdir -p "$KORVEL_SERIAL_DIR"
# A blank card lies on the simulated encoder: 24 zero bytes.
[ -f "$run_dir/card.hex" ] || printf '%048d\n' 0 >"$run_dir/card.hex"

"$bin/encoder-sim" --link "$KORVEL_SERIAL_DIR/COM1" --card "$run_dir/card.hex" \
  --journal "$run_dir/encoder.journal" >/dev/null &
sim=$!
trap 'kill $sim 2>/dev/null || true' EXIT
deadline=$((SECONDS + 10))
until [ -e "$KORVEL_SERIAL_DIR/COM1" ]; do
  [ $SECONDS -lt $deadline ] || { echo "run.sh: encoder-sim did not start" >&2; exit 1; }
  sleep 0.05
done

"$bin/KorvelDoorlock" --dir "$run_dir" --init-db
cat <<EOF

The server is starting in $run_dir. In another terminal, from $PWD, issue a card and read it
back (README.md, "Try it"):
  $build_dir/bin/pmsclient issue --building 00 --floor 01 --room 01 \\
    --checkin '2008-03-15 14:30:00' --checkout '2008-03-17 12:00:00' --guest 张三
  $build_dir/bin/pmsclient read
Ctrl-C here stops the server.

EOF
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  "$bin/KorvelDoorlock" --dir "$run_dir"
else
  "$bin/KorvelDoorlock" --dir "$run_dir" --headless
fi
