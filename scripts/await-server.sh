# Sourced by the scripts that start a server for the tests: waits until the
# server (process $pid) listens on 127.0.0.1:$port, then prints the line that
# tells the tests where it is ($1) and ends the script; when it dies or does
# not listen within 10 s, prints its log ($3) under "$2 did not start:" and
# ends the script with 1.
await_server() {
  for _ in $(seq 100); do
    if python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 0.2)" 2>/dev/null; then
      echo "$1"
      exit 0
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "$2 did not start:" >&2
  cat "$3" >&2
  kill "$pid" 2>/dev/null || true
  exit 1
}
