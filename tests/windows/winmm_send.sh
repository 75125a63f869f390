#!/usr/bin/env bash
# tarvin-send.exe through RtMidi's WinMM back end to an emulated MIDI interface (a winmm.dll
# beside the program, tools/winmm), whose log of what it played, with the times the bytes left
# the wire, the Linux instrument's decoder judges. Sends at the shipped settings, and meets
# the faults a Windows user meets: a device another program holds, a device unplugged
# mid-update, a slow driver. What the program says must match what the instrument got.
#   winmm_send.sh WINDOWS_SEND EMULATED_WINMM LINUX_SEND EMULATOR...
set -euo pipefail
shopt -s inherit_errexit
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
windows_send=$1 emulated=$2 linux=$3; shift 3
instrument=$(dirname "$linux")/tarvin-instrument
[ -x "$instrument" ] || { echo "winmm_send.sh: no $instrument beside $linux" >&2; exit 2; }
log_tag=winmm
# shellcheck source=wine_lib.sh
source "$repo/tests/windows/wine_lib.sh"
# The emulator, with Wine told to take winmm from the program's folder first.
wine_settings --winmm "$@"
[ -n "$prefix" ] || { echo "winmm_send.sh: the emulator names no WINEPREFIX" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The program's folder as it would be installed, with the emulated interface in it and the
# system's winmm under the name the interface forwards to.
mkdir "$work/program"
cp "$windows_send" "$work/program/tarvin-send.exe"
cp "$emulated" "$work/program/winmm.dll"
cp "$prefix/drive_c/windows/system32/winmm.dll" "$work/program/winmm_system.dll"
cp -r "$(dirname "$windows_send")/locale" "$work/program/" 2>/dev/null || true

export TARVIN_WINMM_DEVICES="Microsoft GS Wavetable Synth;$instrument_name"

failed=0
fail() { log "FAIL: $*"; failed=1; }

# tarvin-send.exe with the interface's log in $work/$1.log; its standard error in $work/$1.said
# (carriage returns gone), its status in $status.
run_send() {
  local name=$1; shift
  status=0
  TARVIN_WINMM_LOG="Z:$work/$name.log" "${emulator[@]}" "$work/program/tarvin-send.exe" "$@" \
    </dev/null >"$work/$name.out" 2>"$work/$name.said" || status=$?
  tr -d '\r' <"$work/$name.said" >"$work/$name.txt" && mv "$work/$name.txt" "$work/$name.said"
}

# What left for the instrument, in order, as one byte stream.
played_bytes() {
  awk -v d="$instrument_device" '$2 == d && $3 == "long" { print $4 }' "$work/$1.log" | xxd -r -p
}

# Gaps at the instrument and the whole transfer against its nominal time, for the report.
figures() {
  local name=$1 packets=$2 interval=$3
  local span
  span=$(sed -n 's/^info: header to trailer \([0-9.]*\) ms$/\1/p' "$work/$name.verdict")
  sort -n "$work/$name.gaps" | awk -v span="$span" -v nominal="$(((packets - 1) * interval))" -v name="$name" '
    { g[NR] = $1; sum += $1 }
    END { if (NR) printf "[winmm] %s: gaps min %.1f median %.1f max %.1f ms over %d; header to trailer %s ms, nominal %d ms (%.3f)\n",
            name, g[1], g[int((NR + 1) / 2)], g[NR], NR, span, nominal, span / nominal }' >&2
}

image=$work/demo.hex
"$repo/scripts/lib/make-demo-image.sh" "$image" 6000
winimage="Z:$image"

# ---- list: the devices as WinMM names them, with RtMidi's number after each ----
run_send list list
log "list: status $status: $(tr '\r\n' '  ' <"$work/list.out")"
[ "$status" = 0 ] || fail "list ended with status $status: $(cat "$work/list.said")"
grep -qF "$instrument_name" "$work/list.out" || fail "list does not name the emulated instrument"

# ---- check: what would go out, with the wire's verdict per setting ----
run_send check check "$winimage"
[ "$status" = 0 ] || fail "check ended with status $status: $(cat "$work/check.said")"

# ---- send at the shipped settings: every byte as meant, paced as meant ----
"$linux" export "$image" -o "$work/expected.syx" >/dev/null
packets=$(xxd -p -c 1 "$work/expected.syx" | grep -cx f0)
run_send shipped send "$winimage" --port "$instrument_name"
log "send at the shipped settings: status $status; said: $(tail -n 2 "$work/shipped.said" | tr '\n' ' ')"
[ "$status" = 0 ] || fail "a send at the shipped settings ended with status $status"
judge shipped --output "$work/shipped.bin"
[ "$judged" = 0 ] || fail "the instrument did not pass the transfer at the shipped settings"
played_bytes shipped | cmp -s - "$work/expected.syx" || fail "the instrument got other bytes than the export writes"
figures shipped "$packets" 250

# ---- two interfaces of one make: Windows numbers the second ("2- NAME"), RtMidi adds each
# device's place; each way of naming one reaches that one and no other ----
twins="Microsoft GS Wavetable Synth;$instrument_name;2- $instrument_name"
"$repo/scripts/lib/make-demo-image.sh" "$work/small.hex" 300
case_number=0
while IFS='|' read -r port device; do
  case_number=$((case_number + 1))
  TARVIN_WINMM_DEVICES=$twins run_send "twin$case_number" send "Z:$work/small.hex" --port "$port"
  reached=$(awk '$3 == "long" { print $2 }' "$work/twin$case_number.log" | sort -u | tr '\n' ' ')
  log "twins, --port \"$port\": status $status, played by device(s) $reached"
  if ! { [ "$status" = 0 ] && [ "$reached" = "$device " ]; }; then
    fail "twins, --port \"$port\": status $status, played by device(s) $reached, not $device alone"
  fi
done <<CASES
$instrument_name|1
2- $instrument_name|2
$instrument_name 1|1
2|2
CASES

# ---- a device another program holds: refused, nothing sent to it by the second ----
# The holder's driver stalls while $work/hold exists: it keeps the device until then.
touch "$work/hold"
(TARVIN_WINMM_HOLD_WHILE="Z:$work/hold" TARVIN_WINMM_LOG="Z:$work/holder.log" "${emulator[@]}" \
   "$work/program/tarvin-send.exe" send "Z:$work/small.hex" --port "$instrument_name" \
   </dev/null >"$work/holder.out" 2>"$work/holder.said"; echo $? >"$work/holder.status") &
holder=$!
# The holder has the device once its interface logged the open.
for _ in $(seq 600); do
  grep -qE "^[0-9]+ $instrument_device open" "$work/holder.log" 2>/dev/null && break
  kill -0 "$holder" 2>/dev/null || break
  sleep 0.1
done
grep -qE "^[0-9]+ $instrument_device open" "$work/holder.log" 2>/dev/null || fail "the first program never opened the device"
run_send busy send "$winimage" --port "$instrument_name"
log "send to a device another program holds: status $status; said: $(tr '\n' ' ' <"$work/busy.said")"
[ "$status" = 3 ] || fail "a held device: status $status, not 3 (the port cannot be opened)"
grep -qi "another program" "$work/busy.said" || fail "a held device: the user is not told another program holds it"
if grep -qs " long " "$work/busy.log"; then fail "a held device: the second program played something"; fi
# The refusal came while the holder had the device: after its open, before its close.
refused=$(awk '$3 == "refused" { print $1; exit }' "$work/busy.log" 2>/dev/null || true)
opened=$(awk -v d="$instrument_device" '$2 == d && $3 == "open" { print $1; exit }' "$work/holder.log")
if ! { [ -n "$refused" ] && [ "$refused" -gt "$opened" ]; }; then
  fail "a held device: the interface refused no open while it was held"
fi
rm "$work/hold"
wait "$holder" || true
closed=$(awk -v d="$instrument_device" '$2 == d && $3 == "close" { print $1; exit }' "$work/holder.log")
[ -z "$refused" ] || [ -z "$closed" ] || [ "$refused" -lt "$closed" ] || fail "a held device: the refusal came after the holder closed"
[ "$(cat "$work/holder.status")" = 0 ] || fail "the program holding the device did not deliver: $(tr -d '\r' <"$work/holder.said")"
judge holder
[ "$judged" = 0 ] || fail "the holder's transfer did not pass beside the refused one"

# ---- a device unplugged mid-update: a failure, said so, and the instrument got no trailer ----
TARVIN_WINMM_VANISH_AFTER=4 run_send vanish send "$winimage" --port "$instrument_name"
log "device unplugged after 4 messages: status $status; said: $(tail -n 3 "$work/vanish.said" | tr '\n' ' ')"
[ "$status" != 0 ] || fail "an unplugged device: the send reported success"
[ "$status" = 4 ] || fail "an unplugged device: status $status, not 4 (failure while sending)"
grep -qiE "delivered|complete" "$work/vanish.said" && fail "an unplugged device: the program speaks of a delivery"
judge vanish
[ "$judged" = 1 ] || fail "an unplugged device: the instrument's verdict was not a failed transfer (status $judged)"

# ---- a slow driver: each message done 400 ms after its wire time ----
TARVIN_WINMM_SLOW_MS=400 run_send slow send "$winimage" --port "$instrument_name"
log "slow driver: status $status; said: $(tail -n 2 "$work/slow.said" | tr '\n' ' ')"
# Later, but whole: a delivery, and the instrument agrees.
[ "$status" = 0 ] || fail "a slow driver: status $status for a transfer that arrives whole"
judge slow
[ "$judged" = 0 ] || fail "a slow driver: the instrument did not pass the transfer"
figures slow "$packets" 250

exit $failed
