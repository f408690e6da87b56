#!/usr/bin/env bash
# Fails when a C++ source differs from the house .clang-format and names it.
# By default it checks the files changed against HEAD (and new ones); with --all,
# or in CI (CI=true), every tracked source: the whole tree takes seconds.
# Mend with: clang-format -i FILE...
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
all=false
if [ "${1:-}" = "--all" ] || [ "${CI:-}" = "true" ]; then all=true; fi
if ! command -v clang-format >/dev/null 2>&1; then
  echo "check-format: clang-format is not installed (scripts/install-deps.sh installs it)" >&2
  exit 1
fi
if $all || ! git rev-parse --verify -q HEAD >/dev/null; then
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
else
  mapfile -t files < <({ git diff --name-only --diff-filter=d HEAD -- '*.cpp' '*.h'
                         git ls-files --others --exclude-standard -- '*.cpp' '*.h'; } | sort -u)
fi
if [ ${#files[@]} -eq 0 ]; then
  echo "check-format: no changed sources"
  exit 0
fi
bad=$(printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P "$(nproc)" clang-format --dry-run 2>&1 \
  | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: warning: .*-Wclang-format-violations.*/\1/p' | sort -u)
if [ -n "$bad" ]; then
  echo "$bad" | sed 's/$/: differs from .clang-format (clang-format -i)/'
  echo "check-format: $(echo "$bad" | wc -l) file(s) to reformat" >&2
  exit 1
fi
echo "check-format: ${#files[@]} files, formatted"
