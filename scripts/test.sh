#!/usr/bin/env bash
# Runs every test: the native suite under CTest, then the DLL under wine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
(cd build/native && ctest -j "$(nproc)" --output-on-failure --timeout 300)
tests/wine/run_wine_tests.sh build/win
