#!/usr/bin/env bash
# Configures and builds Kestrow. BUILD_DIR (default: build) and BUILD_TYPE (default: RelWithDebInfo)
# may be set; extra arguments go to CMake's configure step. Under CI (CI set and not "false") the build
# keeps line tables only as debug information (KESTROW_LIGHT_DEBUG_INFO), which compiles and links
# faster.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${BUILD_DIR:-build}
BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo}
JOBS=${JOBS:-$(nproc)}

if command -v ccache >/dev/null; then
  export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
  ccache --max-size=5G >/dev/null 2>&1 || true
  # Hits across checkouts and with the precompiled header: paths relative to the checkout, the build
  # folder left out of the hash (debug info then names a relative folder), and the precompiled
  # header's own time stamps and macros accepted.
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=1
  export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
fi

# Under CI the build only checks: everything at -Og with line tables (KESTROW_CHECK_BUILD), and no
# benchmarks, which CI does not run.
ci=()
light=OFF
if [ -n "${CI:-}" ] && [ "${CI}" != false ]; then
  light=ON
  ci=(-DKESTROW_CHECK_BUILD=ON -DKESTROW_BUILD_BENCH=OFF)
fi

cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="$BUILD_TYPE" -DKESTROW_LIGHT_DEBUG_INFO="$light" "${ci[@]}" "$@" >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS"
