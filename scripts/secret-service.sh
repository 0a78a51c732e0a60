#!/usr/bin/env bash
# Starts a Secret Service for the keyring tests: a D-Bus session bus of its
# own and gnome-keyring-daemon on it, with a fresh login keyring in a
# temporary folder, unlocked with a random password that is used once and
# kept nowhere. Prints the bus to use on standard output and leaves both
# running; stop them with
#   kill $(cat "$TW_SECRETS_DIR"/pids)
# Usage: eval "$(scripts/secret-service.sh)"
set -euo pipefail
dir=$(mktemp -d /tmp/tw-secrets.XXXXXX)
chmod 700 "$dir"
mkdir -m 700 "$dir/run" "$dir/data"
bus=$(dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1)
address=$(sed -n 1p <<<"$bus")
echo "$(sed -n 2p <<<"$bus")" >>"$dir/pids"
# The daemon's keyrings and control socket stay in the temporary folder: the
# user's own keyring is never touched.
head -c 24 /dev/urandom | base64 | tr -d '\n' |
  DBUS_SESSION_BUS_ADDRESS="$address" XDG_RUNTIME_DIR="$dir/run" XDG_DATA_HOME="$dir/data" \
    gnome-keyring-daemon --foreground --unlock --components=secrets \
    >"$dir/keyring.log" 2>&1 &
echo $! >>"$dir/pids"
# Ready when the service answers on the bus.
for _ in $(seq 100); do
  if DBUS_SESSION_BUS_ADDRESS="$address" dbus-send --session --print-reply \
    --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
    string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"; then
    echo "export DBUS_SESSION_BUS_ADDRESS=$address TW_SECRETS_DIR=$dir"
    exit 0
  fi
  sleep 0.05
done
echo "gnome-keyring-daemon did not start: $(cat "$dir/keyring.log")" >&2
kill $(cat "$dir/pids") 2>/dev/null || true
exit 1
