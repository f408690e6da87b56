#!/usr/bin/env bash
# Runs the test suite as CI does (.ci/run: scripts/test.sh in a fresh HOME) on a
# busy machine: pinned to two cores, each shared with a busy loop, while the
# other cores build the project from scratch over and over and a memory-heavy
# job copies a large buffer back and forth. A time bound of a test that
# measures the machine rather than the code fails here.
#
#   scripts/test-busy.sh            a fresh clone of this checkout's HEAD
#   scripts/test-busy.sh <tree>     that tree as it is (built into <tree>/build)
#
# Settings (environment):
#   BUSY_TEST_CORES   cores of the suite, each shared with a busy loop (0,1)
#   BUSY_LOAD_CORES   cores of the build and the memory job (the next two after
#                     the test cores, or the test cores on a smaller machine)
#   BUSY_MEMORY_MB    size of each of the memory job's two buffers (1024)
#   BUSY_TIMEOUT      seconds the suite may take before it is stopped (10800)
#   BUSY_CI           1: the suite as .ci/run runs it (CI=true: no debug info,
#                     warnings as errors, a missing tool fails); 0: scripts/test.sh
#                     in a fresh HOME with the developer's settings, whose
#                     compiled units the compiler cache of a developer's build
#                     already holds (1)
#   BUSY_LOG          where the suite's output goes (a file in the work folder)
# Everything it started is stopped when it ends, however it ends; the work
# folder (the clones) is removed unless BUSY_KEEP=1.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
test_cores=${BUSY_TEST_CORES:-0,1}
memory_mb=${BUSY_MEMORY_MB:-1024}
timeout_s=${BUSY_TIMEOUT:-10800}
if [ -z "${BUSY_LOAD_CORES:-}" ]; then
  last=$(echo "$test_cores" | tr ',' '\n' | sort -n | tail -1)
  online=$(nproc --all)
  if [ $((last + 2)) -lt "$online" ]; then
    BUSY_LOAD_CORES="$((last + 1)),$((last + 2))"
  else
    BUSY_LOAD_CORES=$test_cores
  fi
fi
load_cores=$BUSY_LOAD_CORES
load_jobs=$(echo "$load_cores" | tr ',' '\n' | wc -l)

work=$(mktemp -d "${TMPDIR:-/tmp}/varnix-busy.XXXXXX")
log=${BUSY_LOG:-$work/suite.log}
started=() # process groups of the load, each its own session

stop_load() {
  for group in "${started[@]}"; do
    kill -TERM -- "-$group" 2>/dev/null || true
  done
  for group in "${started[@]}"; do
    for _ in $(seq 50); do
      kill -0 -- "-$group" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL -- "-$group" 2>/dev/null || true
  done
  started=()
}
suite=
finish() {
  # The suite itself, when a signal ends this script first: timeout passes
  # the signal on to everything the suite started.
  if [ -n "$suite" ] && kill -0 "$suite" 2>/dev/null; then
    kill -TERM "$suite" 2>/dev/null || true
    wait "$suite" 2>/dev/null || true
  fi
  stop_load
  if [ "${BUSY_KEEP:-}" = 1 ]; then
    echo "work folder kept: $work" >&2
  else
    # The log stays when it is outside the work folder.
    rm -rf "$work"
  fi
}
trap finish EXIT
trap 'exit 130' INT TERM

# Starts "$@" in a session of its own, so the whole group can be stopped.
start_load() {
  setsid "$@" </dev/null >/dev/null 2>&1 &
  started+=($!)
}

if [ $# -ge 1 ]; then
  tree=$(cd "$1" && pwd)
else
  tree=$work/suite
  git clone -q "$root" "$tree"
fi
# The load's build: a clone of its own, compiled without the compiler cache so
# every unit is real work, again and again.
git clone -q "$root" "$work/load"

for core in $(echo "$test_cores" | tr ',' ' '); do
  start_load taskset -c "$core" sh -c 'while :; do :; done'
done
start_load taskset -c "$load_cores" env CCACHE_DISABLE=1 VARNIX_JOBS="$load_jobs" \
  VARNIX_BUILD_DIR="$work/load/build" sh -c \
  'while :; do "$0/scripts/build.sh" >/dev/null 2>&1; rm -rf "$0/build"; done' "$work/load"
start_load taskset -c "$load_cores" python3 -c '
import sys
size = int(sys.argv[1]) << 20
a = bytearray(b"\x01") * size
b = bytearray(size)
while True:
    b[:] = a
    a[:] = b
' "$memory_mb"

echo "suite on cores $test_cores (each shared with a busy loop), build and ${memory_mb} MiB x 2 memory job on $load_cores"
echo "tree: $tree; output: $log"
entry=("$tree/.ci/run")
if [ "${BUSY_CI:-1}" = 0 ]; then
  mkdir -p "$work/home"
  entry=(env HOME="$work/home" QT_QPA_PLATFORM=offscreen "$tree/scripts/test.sh")
fi
begin=$(date +%s)
status=0
# ctest's -j follows nproc, which taskset makes two. Waited for in the
# background, so that a signal to this script is handled at once.
timeout --kill-after=30 "$timeout_s" taskset -c "$test_cores" "${entry[@]}" >"$log" 2>&1 &
suite=$!
wait "$suite" || status=$?
suite=
end=$(date +%s)
stop_load

echo "suite ended with $status after $((end - begin)) s"
[ "$status" = 124 ] && echo "the suite was stopped after $timeout_s s"
# ctest's lines "n/N Test #k: <name> .....   Passed   1.23 sec", slowest first.
echo "slowest suites:"
sed -nE 's/^ *[0-9]+\/[0-9]+ +Test +#[0-9]+: ([^ ]+) \.+ *(\*\*\*)?([A-Za-z][^0-9]*[^ 0-9]) +([0-9.]+) sec$/\4 s  \1  \3/p' "$log" |
  sort -rn | head -10
grep -E '% tests passed' -A 40 "$log" | grep -vE '^\s*$' | head -40 || true
if [ -z "${BUSY_LOG:-}" ] && [ "$status" != 0 ]; then
  kept=${TMPDIR:-/tmp}/varnix-busy-$(date +%Y%m%d-%H%M%S).log
  cp "$log" "$kept" && echo "output kept in $kept"
fi
exit "$status"
