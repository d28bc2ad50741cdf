#!/usr/bin/env bash
# Points includes of the test helpers that moved to tests/support (library kestrow_test_support) at
# their new place. Safe to run again, e.g. after merging a branch that still used the old paths.
set -euo pipefail
cd "$(dirname "$0")/../.."

files=$(git ls-files 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h')
# shellcheck disable=SC2086
sed -i -E \
  -e 's|#include "core/support/([a-z_]+\.h)"|#include "support/\1"|' \
  -e 's|#include "(core/persistence/)?temp_dir\.h"|#include "support/temp_dir.h"|' \
  $files
# shellcheck disable=SC2086
sed -i -E \
  -e 's|#include "(core/persistence/)?persistence_fixture\.h"|#include "support/persistence_fixture.h"|' \
  -e 's|#include "(core/i18n/)?test_tables\.h"|#include "support/shipped_tables.h"|' \
  $files
