#!/usr/bin/env bash
# Takes a picture of a test program's windows under wine:
#   tests/wine/screenshot.sh <build-dir> <exe> [args...] <out.png>
# The program runs in <build-dir> in a throw-away prefix on a virtual X
# display. It must print a line "ready" once its window is up and keep it up
# for a few seconds after that (forms_window_check: --hold-ms 3000); the
# display is captured a moment after "ready" and cut down to the windows.
# The program's output is passed on; the exit status is the program's.
set -uo pipefail
[ $# -ge 3 ] || { echo "usage: $0 <build-dir> <exe> [args...] <out.png>" >&2; exit 2; }
build=$(cd "$1" && pwd) || exit 2
shift
exe=$1
shift
out=$(realpath -m "${!#}")
args=("${@:1:$#-1}")

work=$(mktemp -d /tmp/kxj-shot.XXXXXX)
trap 'rm -rf "$work"' EXIT
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

cat >"$work/inner.sh" <<'EOF'
work=$1 build=$2 out=$3 exe=$4
shift 4
wineboot -i >/dev/null 2>&1
# No window manager on the display: wine draws the title bars and frames itself.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N /f >/dev/null 2>&1
(cd "$build" && exec wine "$exe" "$@") >"$work/log" 2>&1 &
pid=$!
for _ in $(seq 1 1200); do
  grep -q '^ready' "$work/log" && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if grep -q '^ready' "$work/log"; then
  sleep 1
  import -window root "$work/root.png"
else
  echo "screenshot: the program never printed \"ready\"" >>"$work/log"
fi
wait "$pid"
echo $? >"$work/rc"
EOF

timeout 600 xvfb-run -a -s "-screen 0 ${KXJ_SCREEN:-1280x800x24}" bash "$work/inner.sh" "$work" "$build" "$out" "$exe" "${args[@]}" \
  >/dev/null 2>&1
tr -d '\r' <"$work/log"
if [ -f "$work/root.png" ]; then
  # The empty display around the windows is black.
  convert "$work/root.png" -bordercolor black -border 1 -trim +repage "$out" && echo "screenshot: $out"
fi
exit "$(cat "$work/rc" 2>/dev/null || echo 1)"
