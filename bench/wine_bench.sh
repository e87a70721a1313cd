#!/usr/bin/env bash
# The benchmarks natively and as the DLL's 32-bit code under wine, one after
# the other (not part of CI: minutes, and figures that depend on the machine's
# load). Pass "conversion" or "loopback" to run only that one.
set -euo pipefail
cd "$(dirname "$0")/.."
which=${1:-all}
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKXJ_SANITIZE=OFF -DKXJ_BENCH=ON >/dev/null
cmake --build build/bench -j 8 --target kxj_conversion_bench kxj_loopback_bench
cmake -S . -B build/win-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
  -DKXJ_BENCH=ON >/dev/null
cmake --build build/win-bench -j 8 --target kxj_conversion_bench kxj_loopback_bench
prefix=$(mktemp -d /tmp/kxj-bench-wine.XXXXXX)
trap 'WINEPREFIX="$prefix" wineserver -w; rm -rf "$prefix"' EXIT
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
for bench in conversion loopback; do
  [ "$which" = all ] || [ "$which" = "$bench" ] || continue
  echo "== $bench, native"
  # The simulated receivers stream on loopback only, in a namespace of their own.
  scripts/private_net.sh "build/bench/bench/kxj_${bench}_bench"
  echo "== $bench, 32-bit under wine"
  scripts/private_net.sh wine "build/win-bench/kxj_${bench}_bench.exe" | tr -d '\r'
done
