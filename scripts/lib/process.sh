#!/usr/bin/env bash
# Sourced. Ends a process this script started.
#   stop_process PID [SECONDS]   SIGTERM, then SIGKILL if it lingers (5 s by default);
#                                nothing when PID is empty or already gone
stop_process() {
  local pid=$1 grace=${2:-5}
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null || return 0
  kill -TERM "$pid" 2>/dev/null || true
  for _ in $(seq $((grace * 10))); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then kill -KILL "$pid" 2>/dev/null || true; fi
  wait "$pid" 2>/dev/null || true
}
