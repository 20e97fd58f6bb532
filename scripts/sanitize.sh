#!/usr/bin/env bash
# Builds everything with g++ and a sanitizer and runs the whole test suite under it:
#   sanitize.sh address   AddressSanitizer and UndefinedBehaviorSanitizer, into build-asan
#   sanitize.sh thread    ThreadSanitizer, into build-tsan
# Every finding stops the process that made it, so the test fails. Extra arguments go
# to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:-}
shift || true
case "$kind" in
  address) sanitize=address,undefined build_dir=build-asan ;;
  thread) sanitize=thread build_dir=build-tsan ;;
  *)
    echo "usage: $0 address|thread [ctest options]" >&2
    exit 2
    ;;
esac
./scripts/install-deps.sh
no_recover="-fno-sanitize-recover=all"
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVEL_SANITIZE="$sanitize" \
  -DCMAKE_C_FLAGS="$no_recover" -DCMAKE_CXX_FLAGS="$no_recover" >/dev/null
cmake --build "$build_dir" -j"$(nproc)"

supp=$PWD/scripts/sanitizers
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1
export LSAN_OPTIONS=suppressions=$supp/lsan.supp
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$supp/tsan.supp
ctest --test-dir "$build_dir" --output-on-failure -j"$(nproc)" "$@"
