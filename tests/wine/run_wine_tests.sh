#!/usr/bin/env bash
# Checks the DLL's import and export tables, then loads it in our test host
# under wine (in a throw-away prefix, on a virtual X display).
set -uo pipefail
# The plug-in may try the receiver's default LAN address: run where it is loopback.
if [ -z "${KXJ_PRIVATE_NET:-}" ]; then
  KXJ_PRIVATE_NET=1 exec "$(dirname "$0")/../../scripts/private_net.sh" env KXJ_PRIVATE_NET=1 bash "$0" "$@"
fi
build=$(cd "${1:?build folder}" && pwd)
dll="$build/ExtIO_KXJ537B222.dll"
passed=0
failed=0
pass() { echo "ok: $1"; passed=$((passed + 1)); }
fail() { echo "FAIL: $1"; failed=$((failed + 1)); }

# Imports: only DLLs that every Windows has; none of the mingw runtime.
imports=$(i686-w64-mingw32-objdump -p "$dll" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
bad=$(echo "$imports" | grep -E 'libgcc|libstdc|libwinpthread|mingw' || true)
[ -z "$bad" ] && pass "imports only system DLLs ($(echo $imports))" || fail "runtime DLLs imported: $bad"
allowed='^(kernel32|user32|gdi32|comctl32|ws2_32|msvcrt|advapi32|shell32|ole32|comdlg32)\.dll$'
other=$(echo "$imports" | grep -vE "$allowed" || true)
[ -z "$other" ] && pass "no unexpected imports" || fail "unexpected imports: $other"

# Exports: exactly the plug-in interface, undecorated.
want="CloseHW ExtIoSDRInfo GetActualAttIdx GetAttenuators GetHWLO GetHWLO64 GetHWSR GetStatus HideGUI InitHW OpenHW SetAttenuator SetAttenuators SetCallback SetHWLO SetHWLO64 ShowGUI StartHW StartHW64 StopHW TuneChanged VersionInfo"
have=$(i686-w64-mingw32-objdump -p "$dll" | awk '/\[Ordinal\/Name Pointer\] Table/{f=1;next} f&&/^[ \t]*\[/{print $NF} f&&!/^[ \t]*\[/{f=0}' | sort | xargs)
want=$(echo $want | tr ' ' '\n' | sort | xargs)
[ "$have" = "$want" ] && pass "exports exactly the plug-in interface" || fail "exports differ: got [$have]"

# Test code stays out of the DLL: no function named for tests (...ForTest), no test clock and no
# forcing of the socket layer's MSG_WAITALL path in the file.
test_code=$(grep -aoE 'VirtualClock|ForceLayer|[A-Za-z]*ForTest' "$dll" | sort -u | xargs)
[ -z "$test_code" ] && pass "no test code in the DLL" || fail "test code in the DLL: $test_code"

prefix=$(mktemp -d /tmp/kxj-wine.XXXXXX)
trap 'rm -rf "$prefix"' EXIT
# The debug output stays on: the plug-in's trace of swallowed failures goes there.
export WINEPREFIX="$prefix" WINEDEBUG=-all,warn+debugstr WINEDLLOVERRIDES="mscoree,mshtml="
# Each run in a folder of its own, where the settings file is written.
host_run() {
  local work
  work=$(mktemp -d "$prefix/run.XXXXXX")
  cp "$build/ExtIO_KXJ537B222.dll" "$build/kxj_test_host.exe" "$work/"
  # USB runs: the stand-in FT60x library over the simulated receiver.
  [ "${with_usb:-0}" = 1 ] && cp "$build/kxj_ftd3xx_standin.dll" "$work/FTD3XXWU.DLL"
  local out
  out=$(cd "$work" && timeout 300 xvfb-run -a -s "-screen 0 1280x800x24" wine kxj_test_host.exe ExtIO_KXJ537B222.dll "$@" 2>&1 | tr -d '\r')
  echo "$out" | grep -E '^(ok|FAIL|skip): '
  passed=$((passed + $(echo "$out" | grep -c '^ok: ')))
  local f
  f=$(echo "$out" | grep -c '^FAIL: ')
  failed=$((failed + f))
  echo "$out" | grep -q '^0 failed$' || { [ "$f" -gt 0 ] || fail "test host ($*) did not finish"; }
  # The plug-in's trace: a normal session (quiet=1) swallows no failure.
  local traced
  traced=$(echo "$out" | sed -n 's/^.*OutputDebugStringA "\(ExtIO_KXJ537B222: .*\)\\n"$/\1/p')
  if [ "${quiet:-0}" = 1 ]; then
    [ -z "$traced" ] && pass "$*: nothing traced" || fail "$*: traced: $(echo "$traced" | sort | uniq -c | head -5)"
  elif [ -n "$traced" ]; then
    echo "$traced" | sort | uniq -c | sed "s/^/trace ($*): /" | head -5
  fi
}
host_run all
host_run unload-open
host_run session-unload
quiet=1 with_usb=1 host_run usb-session
with_usb=1 host_run usb-unload
with_usb=1 host_run usb-controls
quiet=1 with_usb=1 host_run demo 2
# The firmware update through the window's "Update" button, over USB and
# over the LAN, and a host's CloseHW during a transfer.
quiet=1 with_usb=1 host_run update-usb
with_usb=1 host_run update-usb-close
quiet=1 host_run update-lan
# The status display while the simulated receiver streams, and the mix dialog.
quiet=1 with_usb=1 host_run status-usb
quiet=1 host_run status-lan
# Hosts that close from inside our code, from other threads, and unload under a held callback.
host_run hostile-open
with_usb=1 host_run hostile-notify
host_run hostile-threads
host_run hostile-thread-close
with_usb=1 host_run hostile-callback
with_usb=1 host_run hostile-unload-held

# The main job's session over the LAN: the simulated receiver listens on
# 192.168.1.10, which is loopback in this namespace.
# It runs in a wine session of its own: a program without a display must not
# set up the window station that the host's session uses.
(cd "$build" && WINEPREFIX="$prefix/sim-prefix" exec wine kxj_lan_sim.exe 192.168.1.10 120 >"$prefix/sim.log" 2>&1) &
sim=$!
for _ in $(seq 1 600); do grep -q '^ready' "$prefix/sim.log" 2>/dev/null && break; sleep 0.1; done
if grep -q '^ready' "$prefix/sim.log"; then
  quiet=1 host_run demo 3
else
  fail "the simulated receiver did not start: $(tr -d '\r' <"$prefix/sim.log" | head -3)"
fi
kill "$sim" 2>/dev/null
wait "$sim" 2>/dev/null

# The socket layer against wine's Winsock, with what wine does differently,
# the LAN link's tests against the simulated receiver on Winsock, and the
# sample conversions as 32-bit code.
for check in kxj_sockets_test kxj_lan_test kxj_conversion_test; do
  out=$( (cd "$build" && timeout 300 wine "$check.exe" 2>&1) | tr -d '\r')
  echo "$out" | grep -E '^wine: ' | sort -u
  if echo "$out" | grep -qE '^\[  PASSED  \] [0-9]+ tests?\.$' && ! echo "$out" | grep -q '^\[  FAILED  \]'; then
    pass "$check ($(echo "$out" | sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\?\./\1/p') tests)"
  else
    echo "$out" | grep -E '^\[  FAILED  \]'
    fail "$check"
  fi
done

# The native form backend: a form of every control kind, and the layer in a DLL loaded twice.
for check in kxj_forms_window_check kxj_forms_reload_check; do
  out=$( (cd "$build" && timeout 300 xvfb-run -a -s "-screen 0 1280x800x24" wine "$check.exe" 2>&1) | tr -d '\r')
  echo "$out" | grep -E '^(ok|FAIL): '
  passed=$((passed + $(echo "$out" | grep -c '^ok: ')))
  failed=$((failed + $(echo "$out" | grep -c '^FAIL: ')))
  echo "$out" | grep -qE '^[0-9]+ failed$' || fail "$check did not finish"
done

# Pictures of the control window in both views, kept under the build folder.
shots="$build/screenshots"
mkdir -p "$shots"
here=$(cd "$(dirname "$0")" && pwd)
for view in simple advanced; do
  png="$shots/control-window-$view.png"
  mode=show
  [ "$view" = advanced ] && mode=show-advanced
  rm -f "$png"
  KXJ_SCREEN=1600x400x24 "$here/screenshot.sh" "$build" kxj_test_host.exe ExtIO_KXJ537B222.dll "$mode" 2500 "$png" >/dev/null 2>&1
  [ -s "$png" ] && pass "screenshot $png" || fail "screenshot of the control window ($view view)"
done

# The update dialog after a transfer over the LAN.
png="$shots/update-dialog.png"
rm -f "$png"
KXJ_SCREEN=1600x800x24 "$here/screenshot.sh" "$build" kxj_test_host.exe ExtIO_KXJ537B222.dll update-lan 3000 "$png" >/dev/null 2>&1
[ -s "$png" ] && pass "screenshot $png" || fail "screenshot of the update dialog"
# The control window while the simulated receiver streams over USB, and
# "Mix Channel 2" after a drag (the receiver on the LAN, in the host); in a
# folder of their own, so that their settings file changes no other picture.
shot_dir=$(mktemp -d "$prefix/shot.XXXXXX")
cp "$build/ExtIO_KXJ537B222.dll" "$build/kxj_test_host.exe" "$shot_dir/"
cp "$build/kxj_ftd3xx_standin.dll" "$shot_dir/FTD3XXWU.DLL"
png="$shots/control-window-streaming.png"
rm -f "$png"
KXJ_SCREEN=1600x400x24 "$here/screenshot.sh" "$shot_dir" kxj_test_host.exe ExtIO_KXJ537B222.dll status-usb 2500 "$png" >/dev/null 2>&1
[ -s "$png" ] && pass "screenshot $png" || fail "screenshot of the control window while streaming"
png="$shots/mix-dialog-drag.png"
rm -f "$png"
rm "$shot_dir/FTD3XXWU.DLL" "$shot_dir"/KXJ537V2.22 2>/dev/null
KXJ_SCREEN=1600x700x24 "$here/screenshot.sh" "$shot_dir" kxj_test_host.exe ExtIO_KXJ537B222.dll status-lan 2500 "$png" >/dev/null 2>&1
[ -s "$png" ] && pass "screenshot $png" || fail "screenshot of the mix dialog after a drag"

echo "wine: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
