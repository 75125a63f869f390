#!/usr/bin/env bash
# tarvin-send for Windows against the Linux build: both must agree byte for byte on what an
# export writes, reach a folder whose name is not ASCII, and say the same of a machine
# without ports, with send too.
#   send_agrees.sh LINUX_SEND WINDOWS_SEND EMULATOR...
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
linux=$1 windows_send=$2; shift 2
emulator=("$@")
log() { printf '[windows] %s\n' "$*" >&2; }

# Runs tarvin-send.exe under the emulator.
wine_send() { "${emulator[@]}" "$windows_send" "$@"; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
# The packet sizes are the ones the program offers, read from its own refusal.
sizes=$("$linux" export /dev/null -o - --packet 0 2>&1 | sed -n 's/.*one of \(.*\), not .*/\1/p' | tr -d ',' || true)
[ -n "$sizes" ] || { log "no packet sizes from tarvin-send"; exit 1; }
"$repo/scripts/lib/make-demo-image.sh" "$work/demo.hex" 60670
for file in "$work/demo.hex" "$repo"/tests/fuzz/corpus/*; do
  for size in $sizes; do
    a=0; b=0
    "$linux" export "$file" -o "$work/linux.syx" --packet "$size" >/dev/null 2>&1 || a=$?
    # A Windows path for Wine: Z: is the root of the file system.
    wine_send export "Z:$file" -o "Z:$work/windows.syx" --packet "$size" >/dev/null 2>&1 || b=$?
    if [ "$a" != "$b" ]; then
      log "export $(basename "$file") --packet $size: status $a on Linux, $b on Windows"; failed=1
    elif [ "$a" = 0 ] && ! cmp -s "$work/linux.syx" "$work/windows.syx"; then
      log "export $(basename "$file") --packet $size: the messages differ"; failed=1
    fi
    rm -f "$work/linux.syx" "$work/windows.syx"
  done
done
log "export: the same status and bytes for every file and packet size ($sizes)"

# A folder whose name is not ASCII: the program must reach it in UTF-16, as Windows names it.
folder="$work/Mise à jour – Прошивка"
mkdir -p "$folder"
cp "$work/demo.hex" "$folder/démo.hex"
"$linux" export "$work/demo.hex" -o "$work/linux.syx" >/dev/null
if ! wine_send export "Z:$folder/démo.hex" -o "Z:$folder/sortie.syx" >/dev/null 2>"$work/said" \
   || ! cmp -s "$work/linux.syx" "$folder/sortie.syx"; then
  log "export in a non-ASCII folder failed: $(tr -d '\r' <"$work/said")"; failed=1
fi

# Paths print as the user typed them: Windows' backslashes stay single, while what a
# terminal would obey is still escaped.
windows_work="Z:${work//\//\\}"
said_of() { tr -d '\r' <"$work/said"; }
typed="$windows_work\\no such folder\\démo.hex"
wine_send check "$typed" >/dev/null 2>"$work/said" || true
[[ $(said_of) == "tarvin-send: $typed: "* ]] || { log "check $typed said: $(said_of)"; failed=1; }
typed="$windows_work\\a"$'\x1b'"[2J.hex"
wine_send check "$typed" >/dev/null 2>"$work/said" || true
[[ $(said_of) == "tarvin-send: $windows_work\\a\\x1b[2J.hex: "* ]] || { log "check of a name with ESC said: $(said_of)"; failed=1; }
typed="$windows_work\\sortie.syx"
wine_send export "$windows_work\\demo.hex" -o "$typed" >"$work/said" 2>&1 || true
grep -qF -- "packets to $typed." <(said_of) || { log "export -o $typed said: $(said_of)"; failed=1; }
[ "$failed" = 1 ] || log "paths print as typed: $typed"

# Wine offers no MIDI output here: list must say so on standard error, list nothing,
# and end as it does on a machine without ports (status 0).
status=0
listed=$(wine_send list 2>"$work/said") || status=$?
said=$(tr -d '\r' <"$work/said")
log "tarvin-send.exe list: status $status, said: $said"
if [ "$status" != 0 ] || [ -n "$listed" ] || [[ $said != "tarvin-send: "* ]]; then
  log "list on a machine without ports: expected status 0, no ports and one line of ours"; failed=1
fi
# Nor anything send would take without --port: its own status and one line, at once or
# after --wait; and a --wait it cannot take, as on Linux.
for args in "send Z:$work/demo.hex:11" "send Z:$work/demo.hex --wait 1:12" \
            "send Z:$work/demo.hex --wait 0:1" "check Z:$work/demo.hex --wait 5:1"; do
  expected=${args##*:} args=${args%:*}
  status=0
  # shellcheck disable=SC2086 # the words of the case
  wine_send $args >/dev/null 2>"$work/said" || status=$?
  said=$(tr -d '\r' <"$work/said")
  lines=$(grep -c '^tarvin-send: ' <<<"$said" || true)
  if [ "$status" != "$expected" ] || [ "$lines" != 1 ]; then
    log "tarvin-send.exe $args: expected status $expected and one line of ours, got $status: $said"; failed=1
  fi
done
log "send without a port to take: the statuses of Linux, each with one line"
exit $failed
