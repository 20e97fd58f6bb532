#!/usr/bin/env bash
# The server's resident memory over a long run: 32 PMS clients issuing cards for 32 rooms
# without pause, room times and card records kept in a SQLite Client.mdb, the encoder
# unpaced. Every SAMPLE seconds it notes the server's resident memory and where it lies:
# anonymous (heap, malloc's arenas, thread stacks), the SQLite write-ahead log's index
# (Client.mdb-shm), and the program's files; with the server's threads and the size of
# Client.mdb. It prints one row per sample, then name=value figures: the resident size at
# 100 s, at the half and at the end, and the growth over the second half. With
# STORE=postgres the rooms and records go to a PostgreSQL server of the run's own through
# ODBC instead (bench/lib/postgres.sh).
# Usage: bench/soak.sh [MINUTES]   (default 25; SAMPLE=seconds between rows, default 30)
# BUILD_DIR names the build folder (default build/; configured in Release when absent).
# MALLOC_ARENA_MAX and other environment variables reach the server as they are.
set -euo pipefail

minutes=${1:-25}
sample=${SAMPLE:-30}
clients=32
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-build}
[[ $build = /* ]] || build=$root/$build
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target KorvelDoorlock encoder-sim pmsload >/dev/null
bin=$build/bin

# shellcheck source=lib/work-folder.sh
. "$root/bench/lib/work-folder.sh"

# Waits up to 10 s until a line matching $2 appears in file $1.
wait_for_line() {
  local deadline=$((SECONDS + 10))
  until grep -q "$2" "$1" 2>/dev/null; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "soak: no '$2' in $1" >&2
      exit 1
    fi
    sleep 0.05
  done
}

export KORVEL_SERIAL_DIR=$work/serial
mkdir -p "$KORVEL_SERIAL_DIR"
printf '%048d\n' 0 >"$work/card.hex"
"$bin/encoder-sim" --link "$KORVEL_SERIAL_DIR/COM1" --card "$work/card.hex" >"$work/sim.out" 2>&1 &
pids+=($!)
wait_for_line "$work/sim.out" '^ready '

connection=""
case "${STORE:-sqlite}" in
  sqlite) ;;
  postgres)
    # shellcheck source=lib/postgres.sh
    . "$root/bench/lib/postgres.sh"
    start_postgres
    if [ -z "$pg_connection" ]; then
      echo "soak: PostgreSQL is not installed" >&2
      exit 1
    fi
    connection=$pg_connection
    ;;
  *)
    echo "soak: STORE is sqlite or postgres" >&2
    exit 2
    ;;
esac

port=$("$bin/pmsload" --free-port)
printf '%s\r\n' "[SysOption]" "DoorlockPortNo=$port" "MaxConnectionsPerClient=0" \
  "[DoorlockOption]" "UseNativeDoorlockDb=1" "SaveDoorlockRecord=1" \
  "DatabaseConnection=$connection" "[DoorLockOptions]" "CommPort=COM1" "HotelFlag=123456" \
  >"$work/Option.ini"
"$bin/KorvelDoorlock" --dir "$work" --init-db >/dev/null
"$bin/KorvelDoorlock" --dir "$work" --headless >"$work/server.out" 2>&1 &
server=$!
pids+=($server)
wait_for_line "$work/server.out" '^Listening on port '

cat >"$work/issue.xml" <<'EOF'
<DoorRequest type="IssueCard"><RequestID/><RegisterId>R{client}</RegisterId><BuildingCode>01</BuildingCode><FloorCode>02</FloorCode><RoomCode>{client}</RoomCode><GuestName>Guest {client}</GuestName><CheckInDate>2008-05-01</CheckInDate><CheckInTime>14:00:00</CheckInTime><CheckOutDate>2008-05-03</CheckOutDate><CheckOutTime>12:00:00</CheckOutTime><IsCopy>0</IsCopy></DoorRequest>
EOF
"$bin/pmsload" --port "$port" --clients "$clients" --seconds "$((minutes * 60))" --expect 发卡成功 \
  "$work/issue.xml" >"$work/load.out" &
load=$!
pids+=($load)

# The server's resident KiB: all, anonymous, the -shm index, other files.
memory() {
  awk '/^[0-9a-f]+-[0-9a-f]+ / { name = $6 }
       /^Rss:/ { all += $2; if (name == "") anon += $2; else if (name ~ /-shm$/) shm += $2;
                 else if (name ~ /^\[/) anon += $2; else file += $2 }
       END { printf "%d %d %d %d", all, anon, shm, file }' "/proc/$server/smaps"
}

printf '%8s %10s %10s %10s %10s %8s %10s\n' seconds rss_kib anon_kib shm_kib file_kib threads db_kib
start=$SECONDS
declare -A rss_at
while kill -0 "$load" 2>/dev/null; do
  sleep "$sample"
  kill -0 "$load" 2>/dev/null || break
  elapsed=$((SECONDS - start))
  read -r rss anon shm file <<<"$(memory)"
  threads=$(ls "/proc/$server/task" | wc -l)
  db=$(($(stat -c %s "$work/Client.mdb" 2>/dev/null || echo 0) / 1024))
  printf '%8d %10d %10d %10d %10d %8d %10d\n' "$elapsed" "$rss" "$anon" "$shm" "$file" "$threads" "$db"
  rss_at[$elapsed]=$rss
done
wait "$load"
cat "$work/load.out"

# The sample nearest each moment asked for.
nearest() {
  local want=$1 best="" best_gap=""
  for t in "${!rss_at[@]}"; do
    local gap=$((t > want ? t - want : want - t))
    if [ -z "$best_gap" ] || [ "$gap" -lt "$best_gap" ]; then best=$t best_gap=$gap; fi
  done
  echo "${rss_at[$best]:-0}"
}
total=$((minutes * 60))
at_100=$(nearest 100)
at_half=$(nearest $((total / 2)))
at_end=$(nearest "$total")
echo "rss_100s_kib=$at_100 rss_half_kib=$at_half rss_end_kib=$at_end" \
  "growth_second_half_kib=$((at_end - at_half))"
