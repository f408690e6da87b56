#!/usr/bin/env bash
# Prints what building and testing a fresh clone of HEAD costs on 2 cores, as CI
# builds it (no debug info): a cold build into an empty private compiler cache,
# a warm build of a second clone in another folder with that cache, the cache's
# hit rate, the test time and the size of the build folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cores=${BUILD_COST_CORES:-0,1}
jobs=$(( $(echo "$cores" | tr ',' '\n' | wc -l) ))
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git clone -q "$root" "$work/first"
git clone -q "$root" "$work/second"
export CCACHE_DIR=$work/ccache CCACHE_NOHASHDIR=true CCACHE_MAXSIZE=20G
export VARNIX_DEBUG_INFO=OFF VARNIX_JOBS=$jobs

build() { # clone
  export CCACHE_BASEDIR=$1
  local start=$(date +%s)
  VARNIX_BUILD_DIR=$1/build taskset -c "$cores" "$1/scripts/build.sh" > "$work/build.log" 2>&1 ||
    { tail -20 "$work/build.log" >&2; echo "build of $1 failed" >&2; exit 1; }
  echo $(( $(date +%s) - start ))
}

cold=$(build "$work/first")
ccache -z > /dev/null
warm=$(build "$work/second")
stats=$(ccache --print-stats)
hits=$(echo "$stats" | awk -F'\t' '$1=="direct_cache_hit"||$1=="preprocessed_cache_hit"{h+=$2} END{print h+0}')
misses=$(echo "$stats" | awk -F'\t' '$1=="cache_miss"{print $2+0}')
start=$(date +%s)
HOME=$(mktemp -d -p "$work") QT_QPA_PLATFORM=offscreen taskset -c "$cores" \
  ctest --test-dir "$work/second/build" -j"$jobs" > "$work/test.log" 2>&1 ||
  { grep -A20 'The following tests FAILED' "$work/test.log" >&2; echo "tests failed" >&2; }
tests=$(( $(date +%s) - start ))
files=$(git -C "$root" ls-files 'src/*.cpp' 'tests/*.cpp' 'bench/*.cpp' | wc -l)
lines=$(git -C "$root" ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' | xargs cat | wc -l)

printf 'sources                       %d .cpp files, %d lines\n' "$files" "$lines"
printf 'cold build, %d cores, no hits  %d s\n' "$jobs" "$cold"
printf 'warm build of a second clone  %d s\n' "$warm"
printf 'cache hit rate (warm build)   %d of %d compiles (%d %%)\n' "$hits" "$((hits + misses))" \
  "$(( (hits + misses) > 0 ? 100 * hits / (hits + misses) : 0 ))"
printf 'tests, %d cores                %d s (%s)\n' "$jobs" "$tests" "$(grep -E 'tests passed|tests failed' "$work/test.log")"
printf 'cold build plus tests         %d s\n' "$((cold + tests))"
printf 'build folder                  %s\n' "$(du -sh "$work/first/build" | cut -f1)"
printf 'cold cost per 1000 lines      %.1f s\n' "$(awk -v c="$cold" -v l="$lines" 'BEGIN{print c*1000/l}')"
