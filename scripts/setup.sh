#!/usr/bin/env bash
# Installs the Debian packages the program needs to be built and run; with
# --test also what the tests, the benchmarks and the package need.
# Safe to run again: only missing packages are installed.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6printsupport6 qt6-translations-l10n libgl-dev qt6-qpa-plugins
  libqt6svg6
  libsqlite3-dev libzip-dev libxlsxwriter-dev libsodium-dev
  fonts-arphic-uming
)
if [ "${1:-}" = "--test" ]; then
  packages+=(
    libgtest-dev libgmock-dev libbenchmark-dev
    sqlite3 zip unzip poppler-utils xvfb xauth x11-apps imagemagick xdotool
    dpkg-dev file desktop-file-utils appstream
    clang-format
  )
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
