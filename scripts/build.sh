#!/usr/bin/env bash
# Configures and builds Kestrow. BUILD_DIR (default: build) and BUILD_TYPE (default: RelWithDebInfo)
# may be set, and BUILD_TARGET to build some targets (names separated by spaces) instead of
# everything; extra arguments go to CMake's configure step.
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
  # A miss costs the compile alone: the compiler's own list of headers feeds the cache, so ccache does
  # not run the preprocessor first (that added about a quarter to each compile of a cold cache).
  export CCACHE_DEPEND=${CCACHE_DEPEND:-1}
fi

# A check build (KESTROW_CHECK=1 as scripts/test.sh sets, or under CI unless KESTROW_CHECK=0) is only
# for the tests: everything at -O0 with line tables (KESTROW_CHECK_BUILD), warnings as errors, the
# benchmarks built but not run. Otherwise the program a person runs: the build type asked for, warnings
# reported but never fatal. Both use clang-14 where it is installed (scripts/install-deps.sh installs
# it): it compiles this code in about a third of g++'s time. CC and CXX, when set, choose the compiler.
check=${KESTROW_CHECK:-}
if [ -z "$check" ]; then
  check=0
  if [ -n "${CI:-}" ] && [ "${CI}" != false ]; then check=1; fi
fi
light=OFF
mode=(-DKESTROW_CHECK_BUILD=OFF -DKESTROW_WARNINGS_AS_ERRORS=OFF -DKESTROW_BUILD_BENCH=ON)
if [ "$check" = 1 ]; then
  light=ON
  mode=(-DKESTROW_CHECK_BUILD=ON -DKESTROW_WARNINGS_AS_ERRORS=ON -DKESTROW_BUILD_BENCH=ON)
fi
compilers=(gcc g++)
command -v clang++-14 >/dev/null && compilers=(clang-14 clang++-14)
if [ -z "${CXX:-}" ]; then
  export CC=${compilers[0]} CXX=${compilers[1]}
fi

# A build folder made with another compiler is configured afresh (CMake cannot switch in place).
if [ -f "$BUILD_DIR/CMakeCache.txt" ]; then
  made_with=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$BUILD_DIR/CMakeCache.txt")
  if [ -n "$made_with" ] && [ "$(readlink -f "$made_with")" != "$(readlink -f "$(command -v "$CXX")")" ]; then
    rm -rf "$BUILD_DIR/CMakeCache.txt" "$BUILD_DIR/CMakeFiles"
  fi
fi

cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="$BUILD_TYPE" -DKESTROW_LIGHT_DEBUG_INFO="$light" "${mode[@]}" "$@" >/dev/null
targets=()
read -ra targets <<<"${BUILD_TARGET:-}"
cmake --build "$BUILD_DIR" -j "$JOBS" ${targets[@]+--target "${targets[@]}"}
