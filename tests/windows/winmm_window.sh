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
log_tag='winmm window'
# shellcheck source=wine_lib.sh
source "$repo/tests/windows/wine_lib.sh"
# Wine's settings from the emulator, winmm taken from the program's folder first; this test
# gives Wine a display of its own.
wine_settings --winmm "$@"
[ -n "$prefix" ] || { echo "winmm_window.sh: the emulator names no WINEPREFIX" >&2; exit 2; }
started=$SECONDS
trap stop_wine_and_display EXIT

export TARVIN_WINMM_DEVICES="Microsoft GS Wavetable Synth;$instrument_name"

# Waits up to $2 seconds for the interface's log $1 to hold a line of the instrument's $3.
wait_logged() {
  for _ in $(seq $(($2 * 10))); do
    grep -qsE "^[0-9]+ $instrument_device $3( |\$)" "$1" && return 0
    sleep 0.1
  done
  return 1
}

# Starts the installed updater with the interface's log in $work/$1.log (and any settings of
# the interface before it); its process in $app.
start_updater() {
  local name=$1; shift
  env "$@" TARVIN_WINMM_LOG="Z:$work/$name.log" "${wine_env[@]}" wine "Z:$folder/bin/tarvin-updater.exe" \
    "Z:$folder/Firmware/Tarvin.hex" </dev/null >/dev/null 2>&1 &
  app=$!
  expect_window 90 "$window_title" "^control .*: Device: ${instrument_name//[()]/.} 1\$" '^status 0: File loaded' \
    '^control Button: &Update Firmware$' || { kill "$app"; return 1; }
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

start_wine_on_display 800x600x24 || exit 1

log "an update at the shipped settings, by Ctrl+U"
start_updater shipped
press "^$window_title\$" ctrl+u
expect_window 120 "$window_title" "^status 0: Download complete, sent $length bytes" '^control Button: &Update Firmware$'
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
expect_window 30 "Could not open MIDI output device" '^control Static: Another program is using'
press "^Could not open MIDI output device" Return
wine_check gone "Could not open MIDI output device" 20 || { log "the message box did not close"; exit 1; }
expect_window 10 "$window_title" '^control Button: &Update Firmware$'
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
quit_window "$app"

log "the device unplugged after 4 messages: the window says the update failed"
start_updater vanish TARVIN_WINMM_VANISH_AFTER=4
press "^$window_title\$" ctrl+u
expect_window 60 "Could not send to MIDI output device" '^control Static: .*disappeared'
press "^Could not send to MIDI output device" Return
expect_window 20 "$window_title" '^status 0: Download aborted\.$' '^control Button: &Update Firmware$'
judge vanish
[ "$judged" = 1 ] || { log "unplugged: the instrument's verdict was not a failed transfer ($judged)"; exit 1; }
quit_window "$app"

log "the window through WinMM passed in $((SECONDS - started)) s"
