#!/usr/bin/env bash
# Checks that the C++ sources follow .clang-format; lists the files that do not and fails.
#   scripts/check-format.sh [--fix] [file...]    (default: every tracked .cpp/.h file)
# --fix rewrites the files in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."

fix=0
if [ "${1:-}" = --fix ]; then
  fix=1
  shift
fi

format=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$format" ]; then
  echo "check-format: clang-format is missing (scripts/install-deps.sh installs it)" >&2
  exit 2
fi

if [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files '*.cpp' '*.h' | grep -v '^tests/fuzz/corpus/')
fi

if [ "$fix" = 1 ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P "$(nproc)" "$format" -i --style=file
  exit 0
fi

# The files that would change. Each batch of files reports its names in one short write, so the
# parallel batches do not mix their lines.
bad=$(printf '%s\0' "${files[@]}" |
  xargs -0 -n 40 -P "$(nproc)" sh -c '"$0" --dry-run --style=file "$@" 2>&1 |
    sed -n "s/^\([^:]*\):[0-9]*:[0-9]*: [a-z]*: code should be clang-formatted.*/\1/p" | sort -u' "$format" |
  sort -u)
if [ -n "$bad" ]; then
  echo "$bad"
  echo "check-format: $(echo "$bad" | wc -l) file(s) differ from .clang-format; scripts/check-format.sh --fix rewrites them" >&2
  exit 1
fi
