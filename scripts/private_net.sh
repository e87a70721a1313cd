#!/usr/bin/env bash
# Runs a command in a network namespace of its own, where only loopback
# exists and the receiver's default address 192.168.1.10 is on loopback too,
# so that nothing the plug-in sends can leave this machine.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 <command> [args...]" >&2; exit 2; }
exec unshare --net bash -c '
  set -euo pipefail
  ip link set lo up
  ip addr add 192.168.1.10/32 dev lo
  if ! ip route get 192.168.1.10 | grep -q "^local 192.168.1.10 dev lo"; then
    echo "private_net: 192.168.1.10 is not on loopback here; not running" >&2
    exit 1
  fi
  if [ "$(ip -o link show | grep -vc ": lo:")" -ne 0 ]; then
    echo "private_net: a network device other than loopback is present; not running" >&2
    exit 1
  fi
  exec "$@"
' private_net "$@"
