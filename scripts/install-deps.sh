#!/usr/bin/env bash
# Installs every Debian package Brindle needs to build, test and benchmark.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git
  clang lld libclang-rt-14-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libcurl4-openssl-dev curl openssl libssl-dev
  libsqlite3-dev sqlite3
  libprotobuf-dev protobuf-compiler
  libjpeg62-turbo-dev libpng-dev libraw-dev
  nlohmann-json3-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libsecret-1-dev libarchive-dev
  libimage-exiftool-perl libvips-tools
  qt6-translations-l10n
  xvfb xauth fonts-noto-cjk dbus-daemon
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
