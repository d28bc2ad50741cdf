#!/usr/bin/env bash
# Builds the sanitizer build into build-sanitize (SANITIZE_BUILD_DIR): clang, AddressSanitizer and
# UndefinedBehaviorSanitizer at -O0 (the readers of outside input at -O1) with warnings as errors, with
# no user interface: the tests of the layers that read outside input (scripts/test-sanitizers.sh) and
# the fuzz targets (scripts/fuzz.sh), which share what they link but the decoders they fuzz;
# BUILD_TARGET names what to build (default: both).
set -euo pipefail
cd "$(dirname "$0")/.."

KESTROW_CHECK=1 CC=clang-14 CXX=clang++-14 BUILD_DIR=${SANITIZE_BUILD_DIR:-build-sanitize} BUILD_TYPE=Debug \
  BUILD_TARGET=${BUILD_TARGET:-kestrow_sanitized_tests} \
  ./scripts/build.sh -DKESTROW_SANITIZE=ON -DKESTROW_BUILD_UI=OFF -DKESTROW_BUILD_BENCH=OFF
