#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer and the address and undefined-behaviour
# sanitizers into ${FUZZ_BUILD_DIR:-build-fuzz}, then runs each target for SECONDS
# (default 60), two at a time, starting from its seed corpus in tests/fuzz/corpus/.
# New inputs go to <build>/fuzz-corpus/<target>, findings to <build>/fuzz-artifacts/.
# Fails when a target finds something.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
./scripts/install-deps.sh
build_dir=${FUZZ_BUILD_DIR:-build-fuzz}
targets=(request ini datetime keycard spool frame)

no_recover="-fno-sanitize-recover=undefined"
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="$no_recover" -DCMAKE_CXX_FLAGS="$no_recover" \
  -DKORVEL_SANITIZE=address,undefined,fuzzer-no-link -DKORVEL_FUZZ=ON >/dev/null
cmake --build "$build_dir" -j"$(nproc)" --target "${targets[@]/%/_fuzzer}"

# The targets keep their temporary files in TMPDIR: a memory file system spares the disk.
[ -w /dev/shm ] && export TMPDIR=/dev/shm
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
mkdir -p "$build_dir/fuzz-artifacts" "$build_dir/fuzz-logs"

run() {
  local target=$1 options=()
  mkdir -p "$build_dir/fuzz-corpus/$target"
  [ -f "tests/fuzz/$target.dict" ] && options+=("-dict=tests/fuzz/$target.dict")
  # Requests reach past the 16384-byte limit; the other inputs stay small.
  [ "$target" = request ] && options+=(-max_len=17000)
  "$build_dir/bin/${target}_fuzzer" "${options[@]}" -max_total_time="$seconds" -timeout=60 \
    -print_final_stats=1 -artifact_prefix="$build_dir/fuzz-artifacts/$target-" \
    "$build_dir/fuzz-corpus/$target" "tests/fuzz/corpus/$target" \
    >"$build_dir/fuzz-logs/$target.log" 2>&1
}

failed=()
pids=()
for target in "${targets[@]}"; do
  run "$target" &
  pids+=("$!:$target")
  if [ ${#pids[@]} -ge 2 ] || [ "$target" = "${targets[-1]}" ]; then
    for entry in "${pids[@]}"; do
      wait "${entry%%:*}" || failed+=("${entry#*:}")
    done
    pids=()
  fi
done

for target in "${targets[@]}"; do
  log=$build_dir/fuzz-logs/$target.log
  echo "== $target: $(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -1 || true)"
  grep -E '^stat::number_of_executed_units' "$log" || true
done
if [ ${#failed[@]} -gt 0 ]; then
  for target in "${failed[@]}"; do
    echo "== $target found a fault:"
    tail -n 60 "$build_dir/fuzz-logs/$target.log"
  done
  exit 1
fi
