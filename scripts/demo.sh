#!/usr/bin/env bash
# The main job: set up, build, and run the plug-in in our test host under wine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
prefix=$(mktemp -d /tmp/kxj-demo.XXXXXX)
trap 'rm -rf "$prefix"' EXIT
cd build/win
# In a network namespace of its own: without a receiver the plug-in tries
# its default LAN address, which must not leave the machine.
WINEPREFIX="$prefix" WINEDEBUG=-all unshare --net --map-root-user \
  xvfb-run -a wine kxj_test_host.exe ExtIO_KXJ537B222.dll all 2>&1 | tr -d '\r'
