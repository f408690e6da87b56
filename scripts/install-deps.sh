#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing varnix need.
# Safe to run again: it does nothing when everything is present.
set -euo pipefail

# fonts-symbola draws the signs the DejaVu faces lack, e.g. the enumerated unit's;
# fonts-wqy-microhei the Chinese, Japanese and Korean text of run names and comments.
packages=(
  build-essential cmake ninja-build ccache mold pkg-config clang-format
  qt6-base-dev libqt6sql6-sqlite qt6-serialport-dev qt6-5compat-dev qt6-tools-dev
  qt6-tools-dev-tools qt6-l10n-tools qt6-svg-dev libgl-dev
  libqcustomplot-dev libqcustomplot2.1-qt6
  libhdf5-dev hdf5-tools libfftw3-dev libmuparser-dev qtkeychain-qt6-dev libsqlite3-dev
  xvfb xauth fonts-dejavu-core fonts-symbola fonts-wqy-microhei python3-h5py python3-numpy poppler-utils python3-aiosmtpd python3-pandas
  python3-pymodbus python3-serial python3-serial-asyncio socat openssl
  libmariadb-dev mariadb-server-core mariadb-client-core sqlite3
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi

echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
