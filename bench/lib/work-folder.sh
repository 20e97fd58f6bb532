# Sourced by the benchmarks: a fresh temporary folder in $work, and a cleanup at exit that
# ends every process whose id the script adds to pids, stops the PostgreSQL server that
# bench/lib/postgres.sh may have started, and removes both folders.
work=$(mktemp -d)
pids=()
pg_dir=""
pg_stop=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  if [ ${#pg_stop[@]} -gt 0 ]; then "${pg_stop[@]}" >/dev/null 2>&1 || true; fi
  rm -rf "$work" "$pg_dir"
}
trap cleanup EXIT
