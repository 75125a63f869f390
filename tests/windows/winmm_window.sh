#!/usr/bin/env bash
# The updater's window for Windows updating the emulated instrument through WinMM: the
# installed program, with the emulated interface (tools/winmm) in its folder, worked by key
# presses on a private display under Wine. An update at the shipped settings, a device another
# program holds, a device unplugged mid-update; the instrument's decoder (the Linux build's
# tarvin-instrument) judges what the interface played, and the window must say the same.
#   winmm_window.sh BUILD WINDOW_CHECK EMULATED_WINMM LINUX_INSTRUMENT EMULATOR...
set -euo pipefail
shopt -s inherit_errexit
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$1 window_check=$2 emulated=$3 instrument=$4; shift 4
[ -x "$instrument" ] || { echo "winmm_window.sh: no instrument at $instrument" >&2; exit 2; }
# Wine's settings from the emulator, winmm taken from the program's folder first; this test
# gives Wine a display of its own.
wine_env=() prefix=
for word in "$@"; do
  case $word in
    WINEDLLOVERRIDES=*) wine_env+=("$word;winmm=n,b") ;;
    WINEPREFIX=*) prefix=${word#WINEPREFIX=}; wine_env+=("$word") ;;
    *=*) wine_env+=("$word") ;;
  esac
done
[ -n "$prefix" ] || { echo "winmm_window.sh: the emulator names no WINEPREFIX" >&2; exit 2; }
started=$SECONDS

log() { printf '[winmm window] %s\n' "$*" >&2; }

# shellcheck source=../../scripts/lib/xvfb.sh
source "$repo/scripts/lib/xvfb.sh"
cleanup() {
  env "${wine_env[@]}" wineserver -k 2>/dev/null || true
  xvfb_stop
}
trap cleanup EXIT

window_title='Tarvin Firmware Updater'
instrument_name='Tarvin Bootloader (emulated)'
instrument_device=1
export TARVIN_WINMM_DEVICES="Microsoft GS Wavetable Synth;$instrument_name"

press() {
  local title=$1; shift
  xdotool search --onlyvisible --name "$title" windowfocus --sync key --clearmodifiers "$@"
}

wine_check() { env "${wine_env[@]}" wine "$window_check" "$@" | tr -d '\r'; }

# Polls the texts of the window titled $2 until each pattern after it is among them, for up
# to $1 seconds; prints them at the end.
expect_texts() {
  local seconds=$1 title=$2 texts pattern missing; shift 2
  for _ in $(seq $((seconds * 2))); do
    texts=$(wine_check show "$title" 5 || true)
    missing=
    for pattern in "$@"; do
      grep -qE -- "$pattern" <<<"$texts" || { missing=$pattern; break; }
    done
    [ -z "$missing" ] && { printf '%s\n' "$texts" | sed 's/^/[winmm window]   /' >&2; return 0; }
    sleep 0.5
  done
  log "\"$title\" never showed /$missing/; it showed:"
  printf '%s\n' "$texts" | sed 's/^/[winmm window]   /' >&2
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

# Waits up to $2 seconds for the interface's log $1 to hold a line of the instrument's $3.
wait_logged() {
  for _ in $(seq $(($2 * 10))); do
    grep -qsE "^[0-9]+ $instrument_device $3( |\$)" "$1" && return 0
    sleep 0.1
  done
  return 1
}

judge() {
  local name=$1; shift
  judged=0
  "$instrument" --replay "$work/$name.log" --device "$instrument_device" --gaps "$work/$name.gaps" "$@" \
    >"$work/$name.verdict" 2>&1 || judged=$?
  sed 's/^/[winmm window]   instrument: /' "$work/$name.verdict" >&2
}

# Starts the installed updater with the interface's log in $work/$1.log (and any settings of
# the interface before it); its process in $app.
start_updater() {
  local name=$1; shift
  env "$@" TARVIN_WINMM_LOG="Z:$work/$name.log" "${wine_env[@]}" wine "Z:$folder/bin/tarvin-updater.exe" \
    "Z:$folder/Firmware/Tarvin.hex" </dev/null >/dev/null 2>&1 &
  app=$!
  expect_texts 90 "$window_title" "^control .*: Device: ${instrument_name//[()]/.} 1\$" '^status 0: File loaded' \
    '^control Button: &Update Firmware$' || { kill "$app"; return 1; }
}

quit_updater() {
  press "^$window_title\$" ctrl+q
  wait_exit "$app" 30 || { log "the window did not close on Ctrl+Q"; kill "$app"; return 1; }
  [ "$ended_with" = 0 ] || { log "the updater ended with status $ended_with"; return 1; }
}

# The folder as installed, the emulated interface in it beside the system's winmm.
work=$build/winmm-window-run
rm -rf "$work" && mkdir -p "$work"
folder=$work/installed
cmake --install "$build" --prefix "$folder" >"$work/install.log" 2>&1
cp "$emulated" "$folder/bin/winmm.dll"
cp "$prefix/drive_c/windows/system32/winmm.dll" "$folder/bin/winmm_system.dll"
length=6000
"$repo/scripts/lib/make-demo-image.sh" "$folder/Firmware/Tarvin.hex" "$length"
"$repo/scripts/lib/make-demo-image.sh" "$work/small.hex" 300
"$(dirname "$instrument")/tarvin-send" export "$folder/Firmware/Tarvin.hex" -o "$work/expected.syx" >/dev/null

env "${wine_env[@]}" wineserver -k 2>/dev/null || true
xvfb_start 800x600x24 -r || { log "Xvfb did not start"; exit 1; }
env "${wine_env[@]}" wineserver -p </dev/null >/dev/null 2>&1

log "an update at the shipped settings, by Ctrl+U"
start_updater shipped
press "^$window_title\$" ctrl+u
expect_texts 120 "$window_title" "^status 0: Download complete, sent $length bytes" '^control Button: &Update Firmware$'
judge shipped
[ "$judged" = 0 ] || { log "the window said complete, the instrument did not pass the transfer"; exit 1; }
awk -v d="$instrument_device" '$2 == d && $3 == "long" { print $4 }' "$work/shipped.log" | xxd -r -p \
  | cmp -s - "$work/expected.syx" || { log "the instrument got other bytes than the export writes"; exit 1; }

log "the device held by tarvin-send.exe: the window's update is refused and says why"
# The holder's driver stalls while $work/hold exists: it keeps the device until then.
touch "$work/hold"
(env TARVIN_WINMM_HOLD_WHILE="Z:$work/hold" TARVIN_WINMM_LOG="Z:$work/holder.log" "${wine_env[@]}" \
   wine "Z:$folder/bin/tarvin-send.exe" send "Z:$work/small.hex" --port "$instrument_name" \
   </dev/null >/dev/null 2>&1) &
holder=$!
wait_logged "$work/holder.log" 60 open || { log "tarvin-send.exe never opened the device"; exit 1; }
press "^$window_title\$" ctrl+u
expect_texts 30 "Could not open MIDI output device" '^control Static: Another program is using'
press "^Could not open MIDI output device" Return
wine_check gone "Could not open MIDI output device" 20 || { log "the message box did not close"; exit 1; }
expect_texts 10 "$window_title" '^control Button: &Update Firmware$'
rm "$work/hold"
wait "$holder" || { log "tarvin-send.exe, holding the device, did not deliver"; exit 1; }
# The refusal came while the holder had the device, and the window opened it only for its
# own update before.
at() { awk -v d="$instrument_device" -v kind="$2" '$2 == d && $3 == kind { print $1; exit }' "$work/$1.log"; }
refused=$(at shipped refused) opened=$(at holder open) closed=$(at holder close)
if ! { [ -n "$refused" ] && [ "$refused" -gt "$opened" ] && [ "$refused" -lt "$closed" ]; }; then
  log "no refusal while the device was held (open $opened, refused $refused, close $closed)"; exit 1
fi
[ "$(grep -c "^[0-9]* $instrument_device open" "$work/shipped.log")" = 1 ] \
  || { log "the window opened the device held by another program"; exit 1; }
judge holder
[ "$judged" = 0 ] || { log "the holder's transfer did not pass beside the refused one"; exit 1; }
quit_updater

log "the device unplugged after 4 messages: the window says the update failed"
start_updater vanish TARVIN_WINMM_VANISH_AFTER=4
press "^$window_title\$" ctrl+u
expect_texts 60 "Could not send to MIDI output device" '^control Static: .*disappeared'
press "^Could not send to MIDI output device" Return
expect_texts 20 "$window_title" '^status 0: Download aborted\.$' '^control Button: &Update Firmware$'
judge vanish
[ "$judged" = 1 ] || { log "unplugged: the instrument's verdict was not a failed transfer ($judged)"; exit 1; }
quit_updater

log "the window through WinMM passed in $((SECONDS - started)) s"
