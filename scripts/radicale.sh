#!/usr/bin/env bash
# Starts a CardDAV server for the sync tests: Radicale on 127.0.0.1 on a free
# port, with a user and a password made up now (htpasswd, kept in a folder only
# this user can read) and its storage in a temporary folder. Prints the lines
# that tell the tests where it is; stop it with
#   kill "$TW_DAV_PID"; rm -rf "$TW_DAV_DIR"
# Usage: eval "$(scripts/radicale.sh)"
set -euo pipefail
command -v radicale >/dev/null || { echo "radicale is not installed (scripts/deps.sh)" >&2; exit 1; }
dir=$(mktemp -d /tmp/tw-dav.XXXXXX)
chmod 700 "$dir"
user="tw-test"
password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
# Radicale 3.1 reads bcrypt only through passlib, which Debian's package does
# not pull in; the plain form is enough for a server that listens on the
# loopback alone and lives as long as the tests.
umask 077
printf '%s:%s\n' "$user" "$password" >"$dir/users"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()')
cat >"$dir/config" <<CONF
[server]
hosts = 127.0.0.1:$port
[auth]
type = htpasswd
htpasswd_filename = $dir/users
htpasswd_encryption = plain
delay = 0
[rights]
type = owner_only
[storage]
filesystem_folder = $dir/collections
[web]
type = none
[logging]
level = warning
CONF
radicale --config "$dir/config" >"$dir/radicale.log" 2>&1 &
pid=$!
. "$(dirname "$0")/await-server.sh"
await_server "export TW_DAV_URL=http://127.0.0.1:$port/ TW_DAV_USER=$user TW_DAV_PASSWORD=$password TW_DAV_PID=$pid TW_DAV_DIR=$dir" Radicale "$dir/radicale.log"
