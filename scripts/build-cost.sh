#!/usr/bin/env bash
# Prints what building and testing a fresh clone of HEAD costs on 2 cores, as CI
# builds it (no debug info): a cold build into an empty private compiler cache,
# what a developer then waits for after touching the project header read by the
# most units and one .cpp file (mtime only, no edit: every compile is a cache
# hit, so this is the build system's own cost), a warm build of a second clone
# in another folder with that cache, the cache's hit rate, the test time and the
# size of the build folder. BUILD_COST_EDIT=1 also times a real one-line edit of
# that header (every unit reading it misses the cache).
# BUILD_COST_CLONE=<clone> BUILD_COST_CCACHE=<cache> times only the rebuilds, in
# a clone this script's settings built into that cache (cores and jobs as here).
set -euo pipefail
shopt -s inherit_errexit
root=$(cd "$(dirname "$0")/.." && pwd)
cores=${BUILD_COST_CORES:-0,1}
jobs=$(( $(echo "$cores" | tr ',' '\n' | wc -l) ))
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
first=${BUILD_COST_CLONE:-$work/first}
export CCACHE_DIR=${BUILD_COST_CCACHE:-$work/ccache} CCACHE_NOHASHDIR=true CCACHE_MAXSIZE=20G
export VARNIX_DEBUG_INFO=OFF VARNIX_JOBS=$jobs

build() { # clone
  export CCACHE_BASEDIR=$1
  local start=$(date +%s)
  VARNIX_BUILD_DIR=$1/build taskset -c "$cores" "$1/scripts/build.sh" > "$work/build.log" 2>&1 ||
    { tail -20 "$work/build.log" >&2; echo "build of $1 failed" >&2; exit 1; }
  echo $(( $(date +%s) - start ))
}

if [ -z "${BUILD_COST_CLONE:-}" ]; then
  git clone -q "$root" "$first"
  git clone -q "$root" "$work/second"
  cold=$(build "$first")
fi

# Job-seconds of the last ninja run by kind: the lines of .ninja_log that were not
# there before it (ninja may compact the log, so no line count).
job_split() {
  grep -vxFf "$work/ninja_log.before" "$first/build/.ninja_log" | awk -F'\t' '
    seen[$1 FS $2 FS $5]++ { next }  # one line per output of a job
    { t = ($2 - $1) / 1000; p = $4
      if (p ~ /_autogen\/timestamp$/) k = "automoc"
      else if (p ~ /mocs_compilation\.cpp\.o$/) k = "moc units"
      else if (p ~ /\.gch$/) k = "pch"
      else if (p ~ /\.o$/) k = "units"
      else if (p ~ /\.a$/) k = "archives"
      else if (p ~ /_autogen|\.cmake$|build\.ninja$/) next
      else k = "links"
      s[k] += t; n[k]++ }
    END { for (k in s) printf "%s %d × %.0f s, ", k, n[k], s[k] }' | sed 's/, $//'
}
rebuild() { # label file...
  local label=$1; shift
  touch "$@"
  ccache -z > /dev/null
  cp "$first/build/.ninja_log" "$work/ninja_log.before"
  local t st h m
  t=$(build "$first")
  st=$(ccache --print-stats)
  h=$(echo "$st" | awk -F'\t' '$1=="direct_cache_hit"||$1=="preprocessed_cache_hit"{h+=$2} END{print h+0}')
  m=$(echo "$st" | awk -F'\t' '$1=="cache_miss"{print $2+0}')
  printf '%s: %d s (%d compiles, %d cache hits; job-seconds: %s)\n' "$label" "$t" "$((h + m))" "$h" "$(job_split)"
}

# The project header most units read (ninja's dependency lists), and a .cpp that
# only its own target compiles: the header's own, or else the first source of the
# lowest library, whose archive every program links.
header=$(ninja -C "$first/build" -t deps 2>/dev/null | awk '
  / #deps / { units++ }
  /^    \.\.\/(src|tests)\/.*\.h$/ { n[substr($1, 4)]++ }
  END { for (h in n) print n[h], units, h }' | sort -k1,1nr -k3 | sed -n 1p)
read -r header_units all_units header <<< "$header"
leaf=${header%.h}.cpp
[ -f "$first/$leaf" ] || leaf=$(git -C "$first" ls-files 'src/lib/*.cpp' | sed -n 1p)
touch_lines=$(rebuild "touch $header" "$first/$header")
leaf_lines=$(rebuild "touch $leaf" "$first/$leaf")
edit_lines=""
if [ "${BUILD_COST_EDIT:-0}" = 1 ]; then
  echo "void buildCostEdit_();" >> "$first/$header"
  edit_lines=$(rebuild "edit one line of $header" "$first/$header")
  git -C "$first" checkout -q -- "$header"
fi

print_rebuilds() {
  printf 'header read by the most units  %s (%d of %d units)\n' "$header" "$header_units" "$all_units"
  printf 'rebuild after touching (mtime only, no edit), %d cores:\n' "$jobs"
  printf '  %s\n' "$touch_lines" "$leaf_lines"
  [ -z "$edit_lines" ] || printf '  %s\n' "$edit_lines"
}
if [ -n "${BUILD_COST_CLONE:-}" ]; then
  print_rebuilds
  exit 0
fi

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
print_rebuilds
printf 'build folder                  %s\n' "$(du -sh "$first/build" | cut -f1)"
printf 'cold cost per 1000 lines      %.1f s\n' "$(awk -v c="$cold" -v l="$lines" 'BEGIN{print c*1000/l}')"
