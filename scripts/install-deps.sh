#!/usr/bin/env bash
# The one list of Debian packages Kestrow needs to build, run and test.
# Idempotent and quick when everything is present: apt-get update only runs when a package is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git python3 clang-format-14
  libboost1.81-dev libssl-dev openssl nlohmann-json3-dev libfmt-dev libsqlite3-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-declarative-dev qt6-svg-dev qt6-tools-dev
  # the views compiled ahead of time: the code qmlcachegen writes includes private headers of Qt Qml
  qt6-declarative-private-dev
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
  qml6-module-qtquick-window qml6-module-qtquick-templates qml6-module-qtqml-workerscript
  qml6-module-qtquick-dialogs qml6-module-qtquick-shapes qml6-module-qttest qml6-module-qtqml
  qt6-qpa-plugins libqrencode-dev
  # Qt's own texts (its file dialog, its standard buttons) in the interface's languages
  qt6-translations-l10n
  # QR scanning: the camera (Qt Multimedia) and the decoder (zxing-cpp)
  qt6-multimedia-dev qml6-module-qtmultimedia libzxing-dev
  # the maker's web pages (the web log-in page, the documents, customer service) in an embedded view
  qt6-webengine-dev qml6-module-qtwebengine
  # fonts for the scripts of every interface language: Latin, Greek and Cyrillic (DejaVu), Chinese,
  # Japanese and Korean (WenQuanYi), Arabic, Hebrew, Bengali, Devanagari, Gujarati, Khmer and Thai (Noto)
  fonts-dejavu-core fonts-wqy-microhei fonts-noto-core
  iproute2 util-linux curl xauth xvfb
  # the browser test of the web share page: Debian's chromium driven by playwright-core from npm
  # (tests/browser/install.sh puts it in tests/browser/node_modules)
  chromium nodejs npm
  # the check, sanitizer and fuzz builds: clang, its fuzzer runtime (scripts/fuzz.sh) and its linker
  clang-14 libclang-rt-14-dev lld
)

missing=()
for p in "${PACKAGES[@]}"; do
  # A Node.js from elsewhere (NodeSource's package, for one) brings its own npm and conflicts with
  # Debian's: an npm that runs is enough.
  if [ "$p" = npm ] && command -v npm >/dev/null 2>&1; then continue; fi
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
