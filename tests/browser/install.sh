#!/usr/bin/env bash
# Installs playwright-core into tests/browser/node_modules (git-ignored). The browser itself is
# Debian's chromium (scripts/install-deps.sh); playwright-core never downloads one.
set -euo pipefail
cd "$(dirname "$0")"
if [ -f node_modules/playwright-core/package.json ] &&
  [ "$(node -p 'require("./node_modules/playwright-core/package.json").version')" = "$(node -p 'require("./package.json").dependencies["playwright-core"]')" ]; then
  exit 0
fi
PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm install --no-audit --no-fund --silent
