#!/usr/bin/env bash
# Installs what is missing, builds and starts varnix.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" --target varnix
exec "${VARNIX_BUILD_DIR:-$root/build}/varnix" "$@"
