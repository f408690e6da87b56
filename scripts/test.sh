#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
# The layer order first: it takes a second and needs no build.
"$root/scripts/check-layers.sh"
# The house format of the changed sources (of all of them in CI).
"$root/scripts/check-format.sh"
"$root/scripts/build.sh"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
ctest --test-dir "${VARNIX_BUILD_DIR:-$root/build}" -j"$(nproc)" --output-on-failure "$@"
