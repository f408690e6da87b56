#!/usr/bin/env bash
# Configures and builds varnix in ./build (or $VARNIX_BUILD_DIR).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VARNIX_BUILD_DIR:-$root/build}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}
# A shared cache outside HOME keeps rebuilds fast across checkouts and CI runs.
if [ -z "${CCACHE_DIR:-}" ] && mkdir -p /var/cache/varnix-ccache 2>/dev/null && [ -w /var/cache/varnix-ccache ]; then
  export CCACHE_DIR=/var/cache/varnix-ccache
fi
generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" -j"$(nproc)" "$@"
