#!/usr/bin/env bash
# Sourced. A private JACK server on the dummy back end, under a name of the caller's that
# no other server has (put $$ in it).
#   jack_start NAME [LOG]      starts it and returns once it takes clients, its pid in
#                              jack_pid; returns 1 when it ends first or a server of
#                              NAME runs already (see LOG)
#   jack_stop PID              SIGTERM, SIGKILL after 10 s
#   jack_answers NAME          the server takes a client
#   jack_listed NAME           the machine's registry of servers holds NAME
#   jack_free_place NAME       frees the place a server of NAME killed left in the registry
#   jack_wait_for_port PORT PID  returns once the port is listed on $JACK_DEFAULT_SERVER,
#                              1 when PID (the program that makes it) ends first
# shellcheck source=process.sh
source "$(dirname "${BASH_SOURCE[0]}")/process.sh"

jack_answers() {
  JACK_DEFAULT_SERVER="$1" JACK_NO_START_SERVER=1 timeout 10 jack_lsp >/dev/null 2>&1
}

jack_start() {
  # Another's server of the name would answer for one that never started.
  if jack_answers "$1"; then
    echo "jack_start: a JACK server named $1 is running already" >"${2:-/dev/null}"
    jack_pid=""
    return 1
  fi
  jackd -n "$1" -r -d dummy >"${2:-/dev/null}" 2>&1 &
  jack_pid=$!
  until jack_answers "$1"; do
    kill -0 "$jack_pid" 2>/dev/null || { wait "$jack_pid" 2>/dev/null || true; return 1; }
    sleep 0.1
  done
}

jack_stop() { stop_process "$1" 10; }

# libjack keeps a machine-wide list of running servers with room for eight. A server that
# does not end cleanly (killed, or left waiting on clients that died without closing) keeps
# its place until a server of the same name starts and stops cleanly.
jack_listed() { grep -qaF ":$1:" /dev/shm/jack-shm-registry 2>/dev/null; }

jack_free_place() {
  local jack_pid
  jack_start "$1" && jack_stop "$jack_pid"
}

jack_wait_for_port() {
  until JACK_NO_START_SERVER=1 jack_lsp 2>/dev/null | grep -qxF "$1"; do
    kill -0 "$2" 2>/dev/null || return 1
    sleep 0.1
  done
}
