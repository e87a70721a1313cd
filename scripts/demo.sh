#!/usr/bin/env bash
# The main job: set up, build, and run the plug-in in our test host under
# wine, streaming from the simulated receiver behind a stand-in FT60x library
# (built from the simulated bridge; a test artefact, never shipped). It runs
# in a network namespace of its own, so nothing can reach a real receiver.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-6}
scripts/setup.sh
scripts/build.sh
run=$(mktemp -d /tmp/kxj-demo.XXXXXX)
trap 'rm -rf "$run"' EXIT
cp build/win/ExtIO_KXJ537B222.dll build/win/kxj_test_host.exe "$run/"
cp build/win/kxj_ftd3xx_standin.dll "$run/FTD3XXWU.DLL"
root=$PWD
cd "$run"
export WINEPREFIX="$run/prefix" WINEDEBUG=-all
"$root/scripts/private_net.sh" xvfb-run -a wine kxj_test_host.exe ExtIO_KXJ537B222.dll demo "$seconds" 2>&1 |
  tr -d '\r' | grep -E '^(demo|ok|FAIL)'
