#!/usr/bin/env bash
# Configures and builds varnix in ./build (or $VARNIX_BUILD_DIR).
# In CI (CI=true) it builds without debug info and with warnings as errors.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VARNIX_BUILD_DIR:-$root/build}
# Paths relative to the checkout and no working folder in the hash, so another
# checkout of the same sources hits the cache of this one.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}
# One cache for every checkout and CI run on this machine, outside HOME (CI
# runs with a new HOME each time); ccache's own default when that folder can't be made.
if [ -z "${CCACHE_DIR:-}" ] && mkdir -p /var/cache/varnix-ccache 2>/dev/null && [ -w /var/cache/varnix-ccache ]; then
  export CCACHE_DIR=/var/cache/varnix-ccache
fi
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-10G}
# Hashes of unchanged headers (and of the 270 MB precompiled header) are kept by
# inode, so a rebuild of cache hits does not read them again for every unit.
export CCACHE_INODECACHE=${CCACHE_INODECACHE:-true}
# The test programs' precompiled header: ccache caches units using it only with
# these (it can't see #defines or time macros through it, and the header is made
# just before its users compile).
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
debug_info=ON
if [ "${CI:-}" = "true" ]; then debug_info=OFF; fi
debug_info=${VARNIX_DEBUG_INFO:-$debug_info}
werror=OFF
if [ "${CI:-}" = "true" ]; then werror=ON; fi
werror=${VARNIX_WERROR:-$werror}
generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNIX_DEBUG_INFO="$debug_info" \
    -DVARNIX_WERROR="$werror"
elif ! grep -qx "VARNIX_DEBUG_INFO:BOOL=$debug_info" "$build/CMakeCache.txt" \
  || ! grep -qx "VARNIX_WERROR:BOOL=$werror" "$build/CMakeCache.txt"; then
  # Only when a setting changed: ninja reruns cmake itself when a CMake file
  # or a globbed folder did, and a needless run costs every build seconds.
  cmake "$build" -DVARNIX_DEBUG_INFO="$debug_info" -DVARNIX_WERROR="$werror" >/dev/null
fi
cmake --build "$build" -j"${VARNIX_JOBS:-$(nproc)}" "$@"
