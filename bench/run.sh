#!/usr/bin/env bash
# Measures the interface server against the limits of this machine and of the encoder's
# serial line, in one run, and prints a table followed by one name=value line per figure:
#   1. EraseCard through the server against the same request to bare-server, at 1, 8 and
#      64 clients (requests per second, ratio), bare-server making a thread per
#      connection and, as the server does, reusing its threads;
#   2. IssueCard with card records on and the encoder at 9600 baud, 8 clients for 8
#      rooms: cards per second against what the line allows for the bytes of a card, and
#      against cardloop, the encoder libraries writing cards back to back without a server;
#   3. 1000 idle connections held open while 8 clients run EraseCard: their latency and
#      the server's resident memory per idle connection;
#   4. start-up, headless: from process start to the port accepting;
#   5. what the record store costs a card: IssueCard cards per second with room times and
#      card records kept against the same with neither, on SQLite and on a PostgreSQL
#      server made for the run, with the encoder unpaced and at 9600 baud.
# Usage: bench/run.sh [--quick]   (--quick: about two minutes)
# BUILD_DIR names the build folder (default build/); when absent it is configured in
# Release. The programs are built there before the run.
set -euo pipefail

quick=0
case "${1:-}" in
  --quick) quick=1 ;;
  "") ;;
  *) echo "usage: bench/run.sh [--quick]" >&2; exit 2 ;;
esac
if [ "$quick" = 1 ]; then
  erase_seconds=1 erase_rounds=3 issue_seconds=6 idle_seconds=3 startup_runs=7
  cardloop_seconds=3 store_rounds=2 store_fast_seconds=1.5 store_line_seconds=4
else
  erase_seconds=1.5 erase_rounds=9 issue_seconds=30 idle_seconds=10 startup_runs=21
  cardloop_seconds=15 store_rounds=3 store_fast_seconds=3 store_line_seconds=10
fi

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-build}
[[ $build = /* ]] || build=$root/$build
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" -j"$(nproc)" \
  --target KorvelDoorlock encoder-sim pmsload bare-server cardloop >/dev/null
bin=$build/bin
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$build/CMakeCache.txt")

# shellcheck source=lib/work-folder.sh
. "$root/bench/lib/work-folder.sh"

# shellcheck source=../scripts/lib/within.sh
. "$root/scripts/lib/within.sh"

# Waits up to a minute until a line matching $2 appears in file $1 (a program's ready line).
wait_for_line() {
  within 60 grep -q "$2" "$1" 2>/dev/null && return 0
  echo "bench: no '$2' in $1:" >&2
  cat "$1" >&2
  exit 1
}

# The port that the headless server whose output is file $1 listens on, once it says so.
# The servers take a free port themselves (DoorlockPortNo=0): a port found free beforehand
# may be taken by the time the server binds it.
listening_port() {
  wait_for_line "$1" '^Listening on port '
  sed -n 's/^Listening on port //p' "$1"
}

# The value of name $1 in the name=value line $2.
field() { tr ' ' '\n' <<<"$2" | sed -n "s/^$1=//p"; }

# Prints $1 / $2 with three decimals.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", (b > 0 ? a / b : 0) }'; }

# The median of the numbers in the arguments.
median() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 }
    END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}

# --- The encoder, the server and the reference server -------------------------------------
export KORVEL_SERIAL_DIR=$work/serial
mkdir -p "$KORVEL_SERIAL_DIR"
printf '%048d\n' 0 >"$work/card.hex"
"$bin/encoder-sim" --link "$KORVEL_SERIAL_DIR/COM1" --card "$work/card.hex" \
  --journal "$work/journal" --baud 9600 >"$work/sim.out" 2>&1 &
pids+=($!)
wait_for_line "$work/sim.out" '^ready '

# Every load comes from 127.0.0.1, and the idle measure holds 1000 connections: no cap per address.
cat >"$work/Option.ini" <<EOF
[SysOption]
DoorlockPortNo=0
MaxConnectionsPerClient=0
[DoorlockOption]
DelayMinutes=0
DelayMinutes2=0
UseNativeDoorlockDb=1
SaveDoorlockRecord=1
[DoorLockOptions]
CommPort=COM1
HotelFlag=123456
EOF
"$bin/KorvelDoorlock" --dir "$work" --init-db >/dev/null
"$bin/KorvelDoorlock" --dir "$work" --headless >"$work/server.out" 2>&1 &
server=$!
pids+=($server)
port=$(listening_port "$work/server.out")

bare_port=$("$bin/pmsload" --free-port)
"$bin/bare-server" --port "$bare_port" >"$work/bare.out" 2>&1 &
pids+=($!)
wait_for_line "$work/bare.out" '^listening '
reuse_port=$("$bin/pmsload" --free-port)
"$bin/bare-server" --port "$reuse_port" --reuse-threads >"$work/reuse.out" 2>&1 &
pids+=($!)
wait_for_line "$work/reuse.out" '^listening '

printf '<DoorRequest type="EraseCard"/>' >"$work/erase.xml"
cat >"$work/issue.xml" <<'EOF'
<DoorRequest type="IssueCard"><RequestID/><RegisterId>R{client}</RegisterId><BuildingCode>01</BuildingCode><FloorCode>02</FloorCode><RoomCode>{client}</RoomCode><GuestName>Guest {client}</GuestName><CheckInDate>2008-05-01</CheckInDate><CheckInTime>14:00:00</CheckInTime><CheckOutDate>2008-05-03</CheckOutDate><CheckOutTime>12:00:00</CheckOutTime><IsCopy>0</IsCopy></DoorRequest>
EOF

warnings=()
# Runs pmsload against port $1 with the remaining arguments; notes lost requests.
load() {
  local target=$1
  shift
  local line
  line=$("$bin/pmsload" --port "$target" "$@")
  local lost=$(($(field missing "$line") + $(field errors "$line") + $(field unexpected "$line")))
  [ "$lost" = 0 ] || warnings+=("requests lost: port $target $*: $line")
  echo "$line"
}

# --- 1. EraseCard against bare-server ------------------------------------------------------
# Short rounds taken in turn, so that whatever else the machine does falls on all alike;
# each figure is the median over the rounds, a ratio that of the rounds' own ratios. Two
# references: bare-server with a new thread per connection, and with its threads reused
# as the server's are, the fair limit for the server's thread model.
declare -A erase_ratio reuse_ratio erase_row
for clients in 1 8 64; do
  load "$bare_port" --clients "$clients" --seconds 0.3 "$work/erase.xml" >/dev/null
  load "$reuse_port" --clients "$clients" --seconds 0.3 "$work/erase.xml" >/dev/null
  load "$port" --clients "$clients" --seconds 0.3 --expect 注销卡成功 "$work/erase.xml" >/dev/null
  bare_rps=() reuse_rps=() server_rps=() ratios=() reuse_ratios=() p50s=() p99s=()
  for _ in $(seq "$erase_rounds"); do
    bare=$(load "$bare_port" --clients "$clients" --seconds "$erase_seconds" "$work/erase.xml")
    reuse=$(load "$reuse_port" --clients "$clients" --seconds "$erase_seconds" "$work/erase.xml")
    served=$(load "$port" --clients "$clients" --seconds "$erase_seconds" --expect 注销卡成功 \
      "$work/erase.xml")
    bare_rps+=("$(field rps "$bare")")
    reuse_rps+=("$(field rps "$reuse")")
    server_rps+=("$(field rps "$served")")
    ratios+=("$(ratio "$(field rps "$served")" "$(field rps "$bare")")")
    reuse_ratios+=("$(ratio "$(field rps "$served")" "$(field rps "$reuse")")")
    p50s+=("$(field p50_ms "$served")")
    p99s+=("$(field p99_ms "$served")")
  done
  erase_ratio[$clients]=$(median "${ratios[@]}")
  reuse_ratio[$clients]=$(median "${reuse_ratios[@]}")
  erase_row[$clients]=$(printf '%-28s %9.0f %9.0f %7s %9.0f %7s %8.2f %8.2f' \
    "EraseCard, $clients client(s)" "$(median "${server_rps[@]}")" "$(median "${bare_rps[@]}")" \
    "${erase_ratio[$clients]}" "$(median "${reuse_rps[@]}")" "${reuse_ratio[$clients]}" \
    "$(median "${p50s[@]}")" "$(median "${p99s[@]}")")
done

# --- 2. IssueCard on the 9600-baud line ----------------------------------------------------
# The line time of one command: the request frame out and the reply frame back, 10 bits
# a byte (the frame sizes of encoder/EncoderProtocol.h).
journal_before=$(wc -l <"$work/journal")
issue=$(load "$port" --clients 8 --seconds "$issue_seconds" --expect 发卡成功 "$work/issue.xml")
cards=$(field replies "$issue")
line_bytes=$(tail -n +"$((journal_before + 1))" "$work/journal" | awk '
  /^open/ { b += 5 + 6 } /^beep/ { b += 6 + 6 } /^write/ { b += 29 + 6 } /^read/ { b += 5 + 30 }
  END { print b + 0 }')
bytes_per_card=$(ratio "$line_bytes" "$cards")
line_limit=$(awk -v b="$bytes_per_card" 'BEGIN { printf "%.2f", (b > 0 ? 9600 / 10 / b : 0) }')
cards_per_second=$(field rps "$issue")
issue_efficiency=$(ratio "$cards_per_second" "$line_limit")

# --- 3. Idle connections -------------------------------------------------------------------
idle=$(load "$port" --clients 8 --seconds "$idle_seconds" --expect 注销卡成功 --idle 1000 \
  --watch-pid "$server" "$work/erase.xml")
idle_kib=$(field idle_kib_per_conn "$idle")
idle_p99=$(field p99_ms "$idle")

kill -INT "$server"
wait "$server" 2>/dev/null || true

# The same line with the encoder libraries alone on it, once the server has let go.
cardloop=$("$bin/cardloop" --port COM1 --seconds "$cardloop_seconds")
driver_cps=$(field cards_per_second "$cardloop")

# --- 4. Start-up ---------------------------------------------------------------------------
# On a port the measure must know beforehand, and not the one the server above had: the
# connections of the measures before, tens of thousands still in TIME-WAIT there, make
# each start on it about 4 ms slower, which is the kernel's bookkeeping, not the start.
startup_port=$("$bin/pmsload" --free-port)
sed -i "s/^DoorlockPortNo=0\$/DoorlockPortNo=$startup_port/" "$work/Option.ini"
startup=$("$bin/pmsload" --startup "$startup_runs" --port "$startup_port" --timeout 10 -- \
  "$bin/KorvelDoorlock" --headless --dir "$work")
startup_ms=$(field startup_ms "$startup")

# --- 5. What the record store costs a card -------------------------------------------------
# IssueCard as in 2, from two servers side by side, each on an encoder of its own: one
# keeps room times and card records (UseNativeDoorlockDb=1, SaveDoorlockRecord=1), the
# other neither. Short rounds in turn, the median of the rounds' ratios. Once with the
# encoders unpaced, where the store's cost shows most, once at 9600 baud, as in 2.

# Starts encoder-sim on the port name $1 with the further arguments; sets encoder_pid.
start_encoder() {
  local name=$1
  shift
  printf '%048d\n' 0 >"$work/card-$name.hex"
  "$bin/encoder-sim" --link "$KORVEL_SERIAL_DIR/$name" --card "$work/card-$name.hex" "$@" \
    >"$work/sim-$name.out" 2>&1 &
  encoder_pid=$!
  pids+=($encoder_pid)
  wait_for_line "$work/sim-$name.out" '^ready '
}

# Starts a headless server in the new folder $1 on the encoder port $2, keeping room times
# and card records when $3 is 1, in the store that the DatabaseConnection $4 names (empty:
# SQLite in the folder). Sets store_port and store_pid.
start_store_server() {
  local dir=$1 encoder=$2 records=$3 connection=$4
  mkdir -p "$dir"
  printf '%s\n' "[SysOption]" "DoorlockPortNo=0" "[DoorlockOption]" \
    "DelayMinutes=0" "DelayMinutes2=0" "UseNativeDoorlockDb=$records" \
    "SaveDoorlockRecord=$records" "DatabaseConnection=$connection" "[DoorLockOptions]" \
    "CommPort=$encoder" "HotelFlag=123456" >"$dir/Option.ini"
  "$bin/KorvelDoorlock" --dir "$dir" --init-db >/dev/null
  "$bin/KorvelDoorlock" --dir "$dir" --headless >"$dir/server.out" 2>&1 &
  store_pid=$!
  pids+=($store_pid)
  store_port=$(listening_port "$dir/server.out")
}

# Measures the store $1 (SQLite or PostgreSQL) through the DatabaseConnection $2 with the
# encoders described as $3 and started with the further arguments, in rounds of
# $store_seconds; adds a row to store_rows and sets store_ratio.
measure_store() {
  local side=$1 connection=$2 label=$3
  shift 3
  start_encoder COM2 "$@"
  local kept_encoder=$encoder_pid
  start_encoder COM3 "$@"
  local none_encoder=$encoder_pid
  local folder=$work/store-$side-${label// /-}
  start_store_server "$folder-kept" COM2 1 "$connection"
  local kept_port=$store_port kept_pid=$store_pid
  start_store_server "$folder-none" COM3 0 ""
  local none_port=$store_port none_pid=$store_pid
  local kept_cps=() none_cps=() ratios=() kept none
  for _ in $(seq "$store_rounds"); do
    kept=$(load "$kept_port" --clients 8 --seconds "$store_seconds" --expect 发卡成功 \
      "$work/issue.xml")
    none=$(load "$none_port" --clients 8 --seconds "$store_seconds" --expect 发卡成功 \
      "$work/issue.xml")
    kept_cps+=("$(field rps "$kept")")
    none_cps+=("$(field rps "$none")")
    ratios+=("$(ratio "$(field rps "$kept")" "$(field rps "$none")")")
  done
  kill -INT "$kept_pid" "$none_pid"
  wait "$kept_pid" "$none_pid" 2>/dev/null || true
  kill "$kept_encoder" "$none_encoder"
  wait "$kept_encoder" "$none_encoder" 2>/dev/null || true
  store_ratio=$(ratio "$(median "${ratios[@]}")" 1)
  store_rows+=("$(printf '%-40s %9.1f %9.1f %7s' "IssueCard, $side, $label" \
    "$(median "${kept_cps[@]}")" "$(median "${none_cps[@]}")" "$store_ratio")")
}

# A PostgreSQL server of the run's own (bench/lib/postgres.sh).
# shellcheck source=lib/postgres.sh
. "$root/bench/lib/postgres.sh"
start_postgres

store_rows=()
declare -A store_figure
for side in SQLite PostgreSQL; do
  connection=""
  if [ "$side" = PostgreSQL ]; then
    if [ -z "$pg_connection" ]; then
      warnings+=("PostgreSQL is not installed: its store was not measured")
      continue
    fi
    connection=$pg_connection
  fi
  store_seconds=$store_fast_seconds
  measure_store "$side" "$connection" "encoder unpaced"
  store_figure[$side]=$store_ratio
  store_seconds=$store_line_seconds
  measure_store "$side" "$connection" "9600 baud" --baud 9600
  store_figure[$side-9600]=$store_ratio
done

# --- Report --------------------------------------------------------------------------------
cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)
echo "Machine: $cpu, $(nproc) CPUs, $(awk '/MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' \
  /proc/meminfo), Linux $(uname -r); load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "Build: $build ($build_type); $([ "$quick" = 1 ] && echo quick || echo full) run"
echo
printf '%-28s %9s %9s %7s %9s %7s %8s %8s\n' "Measure" "server/s" "bare/s" "ratio" \
  "reuse/s" "ratio" "p50 ms" "p99 ms"
for clients in 1 8 64; do echo "${erase_row[$clients]}"; done
echo "  bare: bare-server, a thread per connection; reuse: bare-server --reuse-threads"
echo
printf '%-34s %10s %10s %8s %9s %9s\n' "" "cards/s" "limit/s" "ratio" "p50 ms" "p99 ms"
printf '%-34s %10s %10s %8s %9s %9s\n' "IssueCard, 8 clients, 8 rooms" "$cards_per_second" \
  "$line_limit" "$issue_efficiency" "$(field p50_ms "$issue")" "$(field p99_ms "$issue")"
echo "  $cards cards, $bytes_per_card line bytes a card at 9600 baud, each card recorded"
echo "  the encoder libraries alone on the line (cardloop): $driver_cps cards/s;" \
  "the server reaches $(ratio "$cards_per_second" "$driver_cps") of that"
echo
printf '%-34s %10s %10s %8s %9s %9s\n' "" "requests/s" "KiB/conn" "" "p50 ms" "p99 ms"
printf '%-34s %10s %10s %8s %9s %9s\n' "EraseCard, 8 clients, 1000 idle" "$(field rps "$idle")" \
  "$idle_kib" "" "$(field p50_ms "$idle")" "$idle_p99"
echo "  resident $(field rss_before_kib "$idle") KiB before the idle connections," \
  "$(field rss_idle_kib "$idle") KiB with them"
echo
echo "Start-up, headless, to the port accepting: median $startup_ms ms of $startup_runs" \
  "(min $(field min_ms "$startup"), max $(field max_ms "$startup"))"
echo
printf '%-40s %9s %9s %7s\n' "" "records/s" "none/s" "ratio"
for row in "${store_rows[@]}"; do echo "$row"; done
echo "  cards per second keeping room times and card records, and keeping neither"
for warning in "${warnings[@]}"; do echo "WARNING: $warning"; done
echo
echo "erase_vs_bare_c1=${erase_ratio[1]}"
echo "erase_vs_bare_c8=${erase_ratio[8]}"
echo "erase_vs_bare_c64=${erase_ratio[64]}"
echo "erase_vs_bare_reuse_c1=${reuse_ratio[1]}"
echo "erase_vs_bare_reuse_c8=${reuse_ratio[8]}"
echo "erase_vs_bare_reuse_c64=${reuse_ratio[64]}"
echo "issue_line_efficiency=$issue_efficiency"
echo "issue_vs_cardloop=$(ratio "$cards_per_second" "$driver_cps")"
echo "idle_kib_per_conn=$idle_kib"
echo "idle_p99_ms=$idle_p99"
echo "startup_ms=$startup_ms"
echo "store_sqlite_ratio=${store_figure[SQLite]:-}"
echo "store_sqlite_ratio_9600=${store_figure[SQLite-9600]:-}"
echo "store_pg_ratio=${store_figure[PostgreSQL]:-}"
echo "store_pg_ratio_9600=${store_figure[PostgreSQL-9600]:-}"
