#!/usr/bin/env bash
# Installs what building and testing need on Debian 12; skips what is present.
set -euo pipefail

need=()
have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
  fresh=1
fi

for p in cmake ninja-build g++ g++-mingw-w64-i686 binutils-mingw-w64-i686 libgtest-dev \
         wine wine32:i386 xvfb fonts-wqy-microhei x11-utils imagemagick python3 clang-format clang libclang-rt-14-dev \
         osslsigncode openssl python3-yaml; do
  have "$p" || need+=("$p")
done

if [ ${#need[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${need[@]}"
fi
