#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests use. Safe to run again.
set -euo pipefail

packages=(
  g++ cmake ninja-build ccache pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libpcre3-dev libexpat1-dev uuid-dev
  unixodbc-dev odbcinst libsqliteodbc sqlite3 libsqlite3-dev
  python3 libxml2-dev libxml2-utils curl lua5.4 liblua5.4-dev nginx wrk apache2-utils
  libcairo2-dev libpixman-1-dev libfontconfig-dev libfreetype-dev fonts-dejavu-core
  libfreeimage-dev poppler-utils cups-client
  libx11-dev libxtst-dev xvfb xauth xclip
  libsndfile1-dev libasound2-dev
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo_cmd apt-get update -qq
  $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
