#!/usr/bin/env bash
# The benchmarks natively and as the DLL's 32-bit code under wine, one after
# the other (not part of CI: minutes, and figures that depend on the machine's
# load). Pass "conversion" or "loopback" to run only that one.
set -euo pipefail
cd "$(dirname "$0")/.."
which=${1:-all}
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKXJ_SANITIZE=OFF -DKXJ_BENCH=ON >/dev/null
cmake --build build/bench -j 8 --target kxj_conversion_bench kxj_loopback_bench kxj_lan_sim
cmake -S . -B build/win-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
  -DKXJ_BENCH=ON >/dev/null
cmake --build build/win-bench -j 8 --target kxj_conversion_bench kxj_loopback_bench
prefix=$(mktemp -d /tmp/kxj-bench-wine.XXXXXX)
trap 'WINEPREFIX="$prefix" wineserver -w; rm -rf "$prefix"' EXIT
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# The simulated receivers stream on loopback only, in a namespace of their own.
net=scripts/private_net.sh

if [ "$which" = all ] || [ "$which" = conversion ]; then
  echo "== conversions, native"
  build/bench/bench/kxj_conversion_bench
  echo "== conversions, 32-bit under wine"
  wine build/win-bench/kxj_conversion_bench.exe | tr -d '\r'
fi
if [ "$which" = all ] || [ "$which" = loopback ]; then
  echo "== loopback streams, native"
  $net build/bench/bench/kxj_loopback_bench
  echo "== loopback streams, 32-bit under wine, receiver in the same process"
  $net wine build/win-bench/kxj_loopback_bench.exe | tr -d '\r'
  # The receiver as a native process of its own, as fast as it goes and at
  # 80 blocks/s (10.4 MS/s): only the plug-in's side goes through wine. The
  # wine server makes the sockets, so each run waits until the server of the
  # run before (in another namespace) has gone.
  for pace in 0 80; do
    wineserver -w
    echo "== loopback streams, 32-bit under wine, native receiver at pace $pace"
    $net bash -c '
      log=$(mktemp)
      build/bench/bench/kxj_lan_sim 127.0.0.1 120 "$1" >"$log" 2>&1 &
      sim=$!
      for _ in $(seq 1 50); do grep -q "^ready" "$log" && break; sleep 0.1; done
      wine build/win-bench/kxj_loopback_bench.exe --receiver 127.0.0.1 "$1" | tr -d "\r"
      kill $sim; wait $sim 2>/dev/null; rm -f "$log"' _ "$pace"
  done
fi
