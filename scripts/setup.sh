#!/usr/bin/env bash
# Installs everything both builds and the tests need on a fresh Debian 12.
set -euo pipefail
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
$SUDO dpkg --add-architecture i386
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends \
  cmake ninja-build g++ libc6-dev googletest libgtest-dev libgmock-dev libbenchmark-dev \
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix mingw-w64-i686-dev binutils-mingw-w64-i686 \
  wine wine32 xvfb xauth x11-apps imagemagick python3 ca-certificates iproute2 util-linux >/dev/null
