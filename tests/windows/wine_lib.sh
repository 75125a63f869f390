#!/usr/bin/env bash
# Sourced by the tests of the Windows programs under Wine. Set log_tag (the tag of each line
# the test writes) first; a test of the window sets window_check (the program that reads it).
#   wine_settings [--winmm] EMULATOR...   Wine's settings from ctest's emulator (env [-u NAME]
#                          NAME=VALUE... wine) into wine_env, the whole emulator into emulator,
#                          its WINEPREFIX into prefix; --winmm: winmm taken from the program's
#                          folder first
#   log TEXT...                          a line of the test's on standard error
#   start_wine_on_display SCREEN         a private display and a Wine server for it
#   stop_wine_and_display                ends both
#   press TITLE KEY...                   key presses to the window titled TITLE (a regular
#                                        expression), through the X server
#   wine_check ARG...                    window_check under Wine (in language_env, if set)
#   expect_window SECONDS TITLE PATTERN...   polls the texts of the window titled TITLE until
#                                        each pattern is among them; prints them at the end
#   wait_exit PID SECONDS                waits for the process to end; its status in ended_with
#   quit_window PID                      Ctrl+Q to the updater's window, which must end with 0
#   judge NAME [OPTION...]               the instrument's verdict on what the emulated
#                                        interface logged in $work/NAME.log, in judged
# What it sets is the sourcing test's; what it reads the test sets (log_tag, window_check,
# instrument, work).
# shellcheck disable=SC2034,SC2154
# shellcheck source=../../scripts/lib/xvfb.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/xvfb.sh"

window_title='Tarvin Firmware Updater'
language_env=()
# The emulated interface's devices: the instrument's place in the list names it in the log.
instrument_name='Tarvin Bootloader (emulated)'
instrument_device=1

wine_settings() {
  local winmm='' word
  [ "${1:-}" != --winmm ] || { winmm=';winmm=n,b'; shift; }
  wine_env=() emulator=() prefix=
  for word in "$@"; do
    case $word in
      WINEDLLOVERRIDES=*) word+=$winmm ;;
      WINEPREFIX=*) prefix=${word#WINEPREFIX=} ;;
    esac
    emulator+=("$word")
    [[ $word != *=* ]] || wine_env+=("$word")
  done
}

log() { printf '[%s] %s\n' "$log_tag" "$*" >&2; }

# Wine's desktop, if a server runs without a display, must not serve this one: a server of
# the test's own, kept running (see wine.sh), with nothing of ctest's open.
start_wine_on_display() {
  env "${wine_env[@]}" wineserver -k 2>/dev/null || true
  # No auto-repeat: a key's release delayed by a loaded machine would press it again.
  xvfb_start "$1" -r || { log "Xvfb did not start"; return 1; }
  env "${wine_env[@]}" wineserver -p </dev/null >/dev/null 2>&1
}

stop_wine_and_display() {
  env "${wine_env[@]}" wineserver -k 2>/dev/null || true
  xvfb_stop
}

press() {
  local title=$1; shift
  xdotool search --onlyvisible --name "$title" windowfocus --sync key --clearmodifiers "$@"
}

wine_check() { env "${wine_env[@]}" "${language_env[@]}" wine "$window_check" "$@" | tr -d '\r'; }

expect_window() {
  local seconds=$1 title=$2 texts pattern missing; shift 2
  for _ in $(seq $((seconds * 2))); do
    texts=$(wine_check show "$title" 5 || true)
    missing=
    for pattern in "$@"; do
      grep -qE -- "$pattern" <<<"$texts" || { missing=$pattern; break; }
    done
    [ -z "$missing" ] && { printf '%s\n' "$texts" | sed "s/^/[$log_tag]   /" >&2; return 0; }
    sleep 0.5
  done
  log "\"$title\" never showed /$missing/; it showed:"
  printf '%s\n' "$texts" | sed "s/^/[$log_tag]   /" >&2
  return 1
}

wait_exit() {
  local pid=$1 seconds=$2
  for _ in $(seq $((seconds * 5))); do
    if ! kill -0 "$pid" 2>/dev/null; then
      ended_with=0; wait "$pid" || ended_with=$?
      return 0
    fi
    sleep 0.2
  done
  return 1
}

quit_window() {
  local app=$1
  press "^$window_title\$" ctrl+q
  wait_exit "$app" 30 || { log "the window did not close on Ctrl+Q"; kill "$app"; return 1; }
  [ "$ended_with" = 0 ] || { log "the updater ended with status $ended_with"; return 1; }
}

judge() {
  local name=$1; shift
  judged=0
  "$instrument" --replay "$work/$name.log" --device "$instrument_device" --gaps "$work/$name.gaps" "$@" \
    >"$work/$name.verdict" 2>&1 || judged=$?
  sed "s/^/[$log_tag]   instrument: /" "$work/$name.verdict" >&2
}
