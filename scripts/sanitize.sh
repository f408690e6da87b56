#!/usr/bin/env bash
# Builds varnix with AddressSanitizer and UndefinedBehaviorSanitizer into its
# own folder (build-sanitize, or $VARNIX_SANITIZE_DIR) and runs the test suite
# offscreen. Any sanitizer report fails the suite that caused it.
# Arguments go to ctest (e.g. -R analysis/); VARNIX_SANITIZE_TARGETS limits
# the build to some targets (e.g. "varnix tests_analysis").
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VARNIX_SANITIZE_DIR:-$root/build-sanitize}
flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
if [ ! -f "$build/CMakeCache.txt" ]; then
  generator=()
  if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
  cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVARNIX_DEBUG_INFO="${VARNIX_DEBUG_INFO:-ON}" -DVARNIX_BUILD_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" \
    -DCMAKE_MODULE_LINKER_FLAGS="$flags"
fi
# The sanitized suites run several times slower: longer limits for ctest and QtTest.
timeout=${VARNIX_SANITIZE_TIMEOUT:-1500}
cmake "$build" -DVARNIX_TEST_TIMEOUT="$timeout" >/dev/null
export QTEST_FUNCTION_TIMEOUT=${QTEST_FUNCTION_TIMEOUT:-$((timeout * 1000))}
targets=()
for t in ${VARNIX_SANITIZE_TARGETS:-}; do targets+=(--target "$t"); done
VARNIX_BUILD_DIR=$build "$root/scripts/build.sh" "${targets[@]}"

export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
# A suite whose child process is meant to abort would hang in QtTest's gdb
# stack dump of a sanitized process; the sanitizers print their own stacks.
export QTEST_DISABLE_STACK_DUMP=${QTEST_DISABLE_STACK_DUMP:-1}
# Full stacks of allocations: the system's HDF5 has no frame pointers, and the
# one leak suppression names a frame inside it (scripts/sanitize-lsan.supp).
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:fast_unwind_on_malloc=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/scripts/sanitize-lsan.supp:print_suppressions=0}
ctest --test-dir "$build" -j"${VARNIX_JOBS:-$(nproc)}" --output-on-failure "$@"
