#!/usr/bin/env bash
# Installs the Debian packages the engine needs to build and test, when they are missing.
# Safe to run again; installs nothing when everything is present.
set -euo pipefail
packages=(build-essential cmake ninja-build pkg-config
          libsdl2-dev libopenal-dev libenet-dev
          libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
          libpng-dev libcapstone-dev libgtest-dev libgmock-dev libbenchmark-dev
          xvfb xauth clang libclang-rt-14-dev python3
          libfreetype-dev fonts-dejavu-core console-setup-linux zlib1g-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  echo "setup: installing ${missing[*]}"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
