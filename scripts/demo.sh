#!/usr/bin/env bash
# The main job: set up, build, start the simulated receiver on loopback and
# run the plug-in in our test host under wine: open, start, stream while
# printing blocks per second, sample rate, frequency and lost blocks, tune
# once, stop and close. Both run in a network namespace of their own in which
# the receiver's default address 192.168.1.10 is on loopback, so the plug-in
# finds the simulator there and nothing can reach a real receiver.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-6}
scripts/setup.sh
scripts/build.sh
run=$(mktemp -d /tmp/kxj-demo.XXXXXX)
trap 'rm -rf "$run"' EXIT
cp build/win/ExtIO_KXJ537B222.dll build/win/kxj_test_host.exe build/win/kxj_lan_sim.exe "$run/"
export WINEPREFIX="$run/prefix" WINEDEBUG=-all
scripts/private_net.sh bash -c '
  cd "$1"
  wineboot -i >/dev/null 2>&1 || true
  # A wine session of its own: a program started without a display must not
  # be the one that sets up the window station of the host'"'"'s session.
  WINEPREFIX="$1/sim-prefix" wine kxj_lan_sim.exe 192.168.1.10 $(($2 + 30)) >sim.log 2>&1 &
  sim=$!
  for _ in $(seq 1 600); do grep -q "^ready" sim.log && break; sleep 0.1; done
  tr -d "\r" <sim.log | grep "^ready" || { echo "FAIL: the simulated receiver did not start"; exit 1; }
  set +e
  xvfb-run -a wine kxj_test_host.exe ExtIO_KXJ537B222.dll demo "$2" 2>&1 | tr -d "\r" | grep -E "^(demo|ok|FAIL)"
  rc=${PIPESTATUS[0]}
  # Both wine sessions end before the run folder goes: their servers still
  # write into their prefixes for a moment after the programs have ended.
  WINEPREFIX="$1/sim-prefix" wineserver -k 2>/dev/null
  wait "$sim" 2>/dev/null
  WINEPREFIX="$1/sim-prefix" wineserver -w 2>/dev/null
  wineserver -w 2>/dev/null
  exit "$rc"
' demo "$run" "$seconds"
