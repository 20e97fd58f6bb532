# Sourced by the benchmarks: start_postgres makes a PostgreSQL server of the run's own in a
# new folder on a free port, as the store's tests make theirs (PostgreSQL refuses to run as
# root: as root its programs run as the user postgres), with PostgreSQL's defaults
# otherwise, fsync included, and a database korvel. It sets pg_dir (to remove at the end),
# pg_stop (the command that stops the server) and pg_connection (the DatabaseConnection that
# reaches it through the PostgreSQL Unicode ODBC driver); pg_connection stays empty when
# PostgreSQL is not installed. Needs $bin/pmsload for a free port.
start_postgres() {
  local pg_bin as_postgres=() pg_port
  pg_bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1 || true)
  pg_connection=""
  [ -n "$pg_bin" ] || return 0
  pg_dir=$(mktemp -d)
  if [ "$(id -u)" = 0 ]; then
    as_postgres=(runuser -u postgres --)
    chown postgres: "$pg_dir"
  fi
  "${as_postgres[@]}" "$pg_bin/initdb" -D "$pg_dir/data" -A trust -U postgres -E UTF8 \
    --locale=C -N >/dev/null
  pg_port=$("$bin/pmsload" --free-port)
  "${as_postgres[@]}" "$pg_bin/pg_ctl" start -w -D "$pg_dir/data" -l "$pg_dir/server.log" \
    -o "-p $pg_port -k $pg_dir -c listen_addresses=127.0.0.1" >/dev/null
  pg_stop=("${as_postgres[@]}" "$pg_bin/pg_ctl" stop -w -m fast -D "$pg_dir/data")
  "${as_postgres[@]}" "$pg_bin/createdb" -h "$pg_dir" -p "$pg_port" -U postgres korvel
  pg_connection="Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=$pg_port;Database=korvel;Uid=postgres"
}
