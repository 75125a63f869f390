#!/usr/bin/env bash
# Sourced. A private virtual display: Xvfb picks a display no other server holds and says
# which once it accepts connections (-displayfd).
#   xvfb_start SCREEN [OPTION...]   e.g. 1024x768x24; sets DISPLAY and xvfb_pid; returns 1
#                                   when the server ends before it says
#   xvfb_stop                       ends the one xvfb_start started
# shellcheck source=process.sh
source "$(dirname "${BASH_SOURCE[0]}")/process.sh"

xvfb_pid=""

xvfb_start() {
  local screen=$1 said
  shift
  said=$(mktemp "${TMPDIR:-/tmp}/tarvin-xvfb.XXXXXX")
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp "$@" 3>"$said" >/dev/null 2>&1 &
  xvfb_pid=$!
  until [ -s "$said" ]; do
    if ! kill -0 "$xvfb_pid" 2>/dev/null; then
      rm -f "$said"
      xvfb_pid=""
      return 1
    fi
    sleep 0.1
  done
  DISPLAY=":$(head -n 1 "$said")"
  export DISPLAY
  rm -f "$said"
}

xvfb_stop() {
  stop_process "$xvfb_pid"
  xvfb_pid=""
}
