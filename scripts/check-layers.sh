#!/usr/bin/env bash
# Fails when a subsystem includes a header of a later one (see check-layers.py).
# The checker first proves itself on a small tree of known faults.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
python3 "$root/scripts/check-layers.py" --self-test
exec python3 "$root/scripts/check-layers.py" "$root"
