#!/usr/bin/env bash
# Runs every test: the native suite under CTest (ASan and UBSan), the threaded
# tests again under ThreadSanitizer, then the DLL under wine.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
scripts/build.sh
# Every test runs where 192.168.1.10 is loopback and nothing else is reachable.
(cd build/native && ../../scripts/private_net.sh ctest -j "$jobs" --output-on-failure --timeout 300)
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKXJ_SANITIZE=OFF -DKXJ_TSAN=ON >/dev/null
cmake --build build/tsan -j "$jobs" --target kxj_tests
(cd build/tsan && TSAN_OPTIONS="halt_on_error=1" ../../scripts/private_net.sh ctest -j "$jobs" --output-on-failure --timeout 300 \
  -R 'USB|UDP|Socket|TaskPool|FT60x|OpenClose|CloseInside|Identify|Connect|LAN|Streaming|HostEndToEnd|SettingsPush')
tests/wine/run_wine_tests.sh build/win
