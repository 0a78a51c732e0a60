#!/usr/bin/env bash
# Starts a second, different CardDAV server for the sync tests: Xandikos on
# 127.0.0.1 on a free port, its storage in a temporary folder only this user
# can read. Xandikos has no authentication of its own: every request is the
# one user's, whose principal (/user/) holds an address-book home
# (/user/contacts/) with one address book made at start (--defaults). The
# tests are given a user and a password made up now, as a user of a server
# behind a proxy has: this server never asks for them, and the sync must work
# all the same (TW_DAV_NO_AUTH=1 tells the tests that a wrong password is not
# refused here). Xandikos 0.2.8 does not check that a book's UIDs are unique
# (TW_DAV_NO_UID_CONFLICT=1). Prints the lines that tell the tests where it is; stop
# it with
#   kill "$TW_DAV_PID"; rm -rf "$TW_DAV_DIR"
# Usage: eval "$(scripts/xandikos.sh)"
set -euo pipefail
command -v xandikos >/dev/null || { echo "xandikos is not installed (scripts/deps.sh)" >&2; exit 1; }
dir=$(mktemp -d /tmp/tw-xandikos.XXXXXX)
chmod 700 "$dir"
umask 077
password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()')
xandikos --directory "$dir/store" --defaults --current-user-principal /user/ \
  --listen-address 127.0.0.1 --port "$port" </dev/null >"$dir/xandikos.log" 2>&1 &
pid=$!
. "$(dirname "$0")/await-server.sh"
await_server "export TW_DAV_URL=http://127.0.0.1:$port/ TW_DAV_USER=tw-test TW_DAV_PASSWORD=$password TW_DAV_NO_AUTH=1 TW_DAV_NO_UID_CONFLICT=1 TW_DAV_PID=$pid TW_DAV_DIR=$dir" Xandikos "$dir/xandikos.log"
