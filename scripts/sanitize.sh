#!/usr/bin/env bash
# Builds the test groups where races and memory faults live, and the programs they run
# (target korvel-sanitized-tests; the window and view groups are left to the plain run),
# with g++ and a sanitizer, and runs those tests (ctest label "sanitized") under it:
#   sanitize.sh address   AddressSanitizer and UndefinedBehaviorSanitizer, into build-asan
#   sanitize.sh thread    ThreadSanitizer, into build-tsan
# Every finding stops the process that made it, so its test fails. Further arguments go
# to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:-}
[ $# -gt 0 ] && shift
flags="-fno-sanitize-recover=all"
except=""
excluded=()
case "$kind" in
  address)
    sanitize=address,undefined build_dir=build-asan
    # UBSan's vptr check reads a vtable through a pipe it opens at its first report; in
    # the test that starves the server of file descriptors it cannot, and it calls valid
    # std::error_category objects invalid. ASan and the other UBSan checks stay on.
    except="-fno-sanitize=vptr"
    ;;
  thread)
    sanitize=thread build_dir=build-tsan
    # This test caps the server's address space at its size plus 16 MB so that no more
    # threads fit; ThreadSanitizer's runtime needs mappings of its own for each thread
    # and dies of the cap before the server can show how it copes.
    excluded=(-E 'HostileClientTest\.ServerShortOfResources')
    ;;
  *)
    echo "usage: $0 address|thread [ctest options]" >&2
    exit 2
    ;;
esac
./scripts/install-deps.sh
source scripts/lib/ccache.sh
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVEL_SANITIZE="$sanitize" "${launcher[@]}" \
  -DKORVEL_SANITIZE_EXCEPT="$except" \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build "$build_dir" -j"$(nproc)" --target korvel-sanitized-tests

# detect_stack_use_after_return stays off: its fake stacks take 11 MB of address space a
# thread, more than the test that caps the server's address space leaves.
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
# history_size=7 keeps enough of each thread's past for the previous access of a report
# to be shown, and so matched against the suppressions.
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:history_size=7:suppressions=$PWD/scripts/sanitizers/tsan.supp
ctest --test-dir "$build_dir" --output-on-failure -j"$(nproc)" -L sanitized "${excluded[@]}" "$@"
