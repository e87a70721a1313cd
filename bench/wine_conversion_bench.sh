#!/usr/bin/env bash
# The conversion benchmark as the DLL's 32-bit code under wine, beside the
# same program built natively (not part of CI: minutes, and noisy figures).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/win-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
  -DKXJ_BENCH=ON >/dev/null
cmake --build build/win-bench -j 8 --target kxj_conversion_bench
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKXJ_SANITIZE=OFF -DKXJ_BENCH=ON >/dev/null
cmake --build build/bench -j 8 --target kxj_conversion_bench
echo "== native"
build/bench/bench/kxj_conversion_bench
prefix=$(mktemp -d /tmp/kxj-bench-wine.XXXXXX)
trap 'WINEPREFIX="$prefix" wineserver -w; rm -rf "$prefix"' EXIT
echo "== 32-bit under wine"
WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" wine build/win-bench/kxj_conversion_bench.exe | tr -d '\r'
