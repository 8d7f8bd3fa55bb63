#!/usr/bin/env bash
# Installs what building, running and testing need, on Debian 12, when it is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  zlib1g-dev libisal-dev libpcre2-dev libssl-dev openssl libmicrohttpd-dev libgtest-dev
  qt6-base-dev qt6-translations-l10n fonts-dejavu-core xvfb xauth desktop-file-utils
  unzip zip p7zip-full libarchive-tools openjdk-17-jdk-headless python3 time
  groff-base bsdutils
  dpkg-dev lintian appstream shared-mime-info
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
