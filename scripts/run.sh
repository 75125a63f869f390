#!/usr/bin/env bash
# Installs what is missing, builds the updater (in build-run/) and starts it.
#
# Where this machine offers no MIDI output port to update through, it starts a
# demonstration instead: a private JACK server (dummy back end), the emulated instrument,
# and a demonstration image in a private folder laid out like an installation, so that
# Update Firmware sends a whole image and the instrument's verdict appears here.
# Everything it started ends when the updater ends.
#
#   scripts/run.sh [--xvfb] [--update]
#   scripts/run.sh --send
#     --xvfb    run on a private virtual display (Xvfb) instead of the desktop's
#     --update  demonstration only: press Update Firmware once the window shows, then
#               exit the updater; the script's status is the instrument's verdict
#     --send    the demonstration without a window: tarvin-send sends the image to the
#               emulated instrument; no display needed; the status is the verdict
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=lib/jack.sh
source "$root/scripts/lib/jack.sh"
# shellcheck source=lib/xvfb.sh
source "$root/scripts/lib/xvfb.sh"

use_xvfb=0
press_update=0
command_line=0
for arg in "$@"; do
  case "$arg" in
    --xvfb) use_xvfb=1 ;;
    --update) press_update=1 ;;
    --send) command_line=1 ;;
    -h|--help) sed -n '2,17s/^# \{0,1\}//p' "$0"; exit 0 ;;
    *) echo "run.sh: unknown option $arg (try --help)" >&2; exit 2 ;;
  esac
done

if [ "$command_line" = 1 ] && { [ "$use_xvfb" = 1 ] || [ "$press_update" = 1 ]; }; then
  echo "run.sh: --send needs no window; give it alone" >&2
  exit 2
fi

if [ "$command_line" = 0 ] && [ "$use_xvfb" = 0 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<'EOF'
run.sh: there is no display. The updater is a desktop program: it needs a graphical
session (DISPLAY or WAYLAND_DISPLAY set), e.g. a terminal on the desktop or ssh -X.
Without a screen, run it on a virtual display instead:
  scripts/run.sh --xvfb --update   (a whole demonstration update, no screen needed)
  scripts/run.sh --xvfb            (prints how to press its buttons with xdotool)
  scripts/run.sh --send            (the command line, tarvin-send, with no window at all)
EOF
  exit 2
fi

"$root/scripts/install-deps.sh"
build="$root/build-run"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DTARVIN_COMPILER_CACHE=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target tarvin-updater tarvin-send tarvin-instrument

tmp="$(mktemp -d "${TMPDIR:-/tmp}/tarvin-run.XXXXXX")"
jack_pid="" instrument_pid="" updater_pid=""

# A server that did not end cleanly keeps its place in the machine's registry (lib/jack.sh).
# shellcheck disable=SC2317  # run by the EXIT trap, which shellcheck does not follow
cleanup() {
  set +e
  stop_process "$updater_pid"
  stop_process "$instrument_pid"
  if [ -n "$jack_pid" ]; then
    echo "Stopping the demonstration's JACK server."
    jack_stop "$jack_pid"
    jack_listed "$JACK_DEFAULT_SERVER" && jack_free_place "$JACK_DEFAULT_SERVER"
  fi
  xvfb_stop
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

if [ "$use_xvfb" = 1 ]; then
  xvfb_start 1024x768x24 || { echo "run.sh: Xvfb did not start" >&2; exit 1; }
  export GDK_BACKEND=x11 NO_AT_BRIDGE=1
  unset WAYLAND_DISPLAY
  echo "Virtual display $DISPLAY. To press Update Firmware there yourself:"
  echo "  DISPLAY=$DISPLAY xdotool search --sync --onlyvisible --name 'Tarvin Firmware Updater' windowfocus --sync key ctrl+u"
fi

# Output ports the updater could send to: ALSA ports other than the kernel's
# loop-back "Midi Through", and MIDI inputs on a running JACK server (never started here).
midi_output_ports() {
  if [ -e /dev/snd/seq ] && command -v aconnect >/dev/null; then
    aconnect -o 2>/dev/null | awk '
      /^client / { through = ($0 ~ /'\''Midi Through'\''/); next }
      !through && NF { sub(/^[ \t]+/, ""); print "ALSA " $0 }'
  fi
  if command -v jack_lsp >/dev/null; then
    JACK_NO_START_SERVER=1 timeout 5 jack_lsp -p -t 2>/dev/null | awk '
      /^[^\t]/ { name = $0; props = ""; next }
      /^\tproperties:/ { props = $0; next }
      /midi/ && props ~ /input/ { print "JACK " name }' || true
  fi
}

# The command-line demonstration never looks at the machine's ports: it sees only its
# private JACK server.
ports=""
[ "$command_line" = 1 ] || ports="$(midi_output_ports)"
if [ -n "$ports" ]; then
  echo "MIDI output ports on this machine:"
  # shellcheck disable=SC2001  # indents each line, which an expansion would not
  sed 's/^/  /' <<<"$ports"
  if [ "$press_update" = 1 ]; then
    echo "run.sh: --update presses Update Firmware only in the demonstration, never towards a real port" >&2
    exit 2
  fi
  echo "Starting the updater. Put the instrument in bootloader mode first (Help menu)."
  "$build/bin/tarvin-updater" &
  updater_pid=$!
  status=0
  wait "$updater_pid" || status=$?
  updater_pid=""
  exit "$status"
fi

# --- The demonstration -----------------------------------------------------------

# Places in JACK's list left by demonstrations that were killed.
if [ -r /dev/shm/jack-shm-registry ]; then
  while read -r name; do
    [ -d "/proc/${name##*-}" ] || jack_free_place "$name"
  done < <(grep -ao 'tarvin-demo-[0-9]*' /dev/shm/jack-shm-registry | sort -u)
fi

# The demonstration's programs see only the private JACK server: ALSA's ports (even
# Midi Through) would come first in the updater's list, so ALSA gets a configuration
# that defines no sequencer, and its complaints about that are left out of the output.
: >"$tmp/no-alsa.conf"
quiet_alsa='/^ALSA lib /d; /ALSA sequencer client object/d; /^$/d'

export JACK_DEFAULT_SERVER="tarvin-demo-$$" JACK_NO_START_SERVER=1
if ! jack_start "$JACK_DEFAULT_SERVER" "$tmp/jackd.log"; then
  echo "run.sh: the JACK server did not start:" >&2
  cat "$tmp/jackd.log" >&2
  exit 1
fi

port="Tarvin Bootloader (emulated)"
# It stays for as many transfers as the user likes: the updater checks that the port is
# still there when it ends a transfer.
ALSA_CONFIG_PATH="$tmp/no-alsa.conf" \
  "$build/bin/tarvin-instrument" --transfers 100000 --timeout 86400 --idle-timeout 30 --port "$port" \
  > >(tee "$tmp/instrument.log" | sed -u -e "$quiet_alsa" -e 's/^/[instrument] /') 2>&1 &
instrument_pid=$!
# The updater lists the ports once, at start-up: the instrument's must be there first.
jack_wait_for_port "$port:$port" "$instrument_pid" ||
  { echo "run.sh: the emulated instrument did not start" >&2; exit 1; }

# The updater loads ../Firmware/Tarvin.hex beside its bin/ folder: give it a folder of
# its own, so the demonstration image lies nowhere near the built updater.
mkdir -p "$tmp/bin" "$tmp/Firmware"
ln "$build/bin/tarvin-updater" "$tmp/bin/tarvin-updater" 2>/dev/null ||
  cp "$build/bin/tarvin-updater" "$tmp/bin/tarvin-updater"
"$root/scripts/lib/make-demo-image.sh" "$tmp/Firmware/Tarvin.hex" 4096

if [ "$command_line" = 1 ]; then
  cat <<EOF

The command-line demonstration, with no window:
  JACK server      $JACK_DEFAULT_SERVER (dummy back end, private to this run)
  instrument       the emulated one, listening on "$port"
  firmware image   $tmp/Firmware/Tarvin.hex (4096 bytes of text, not firmware)

\$ tarvin-send check Tarvin.hex
EOF
  ALSA_CONFIG_PATH="$tmp/no-alsa.conf" "$build/bin/tarvin-send" check "$tmp/Firmware/Tarvin.hex"
  echo
  echo "\$ tarvin-send send Tarvin.hex --port \"$port\""
  status=0
  ALSA_CONFIG_PATH="$tmp/no-alsa.conf" "$build/bin/tarvin-send" send "$tmp/Firmware/Tarvin.hex" \
    --port "$port" 2> >(sed -u -e "$quiet_alsa" >&2) || status=$?
  for _ in $(seq 100); do
    grep -qE '^(PASS|FAIL)' "$tmp/instrument.log" && break
    sleep 0.1
  done
  grep -q '^PASS' "$tmp/instrument.log" || [ "$status" != 0 ] || status=1
  echo "tarvin-send exit status: $status"
  exit "$status"
fi

cat <<EOF

No MIDI output port on this machine: starting the demonstration.
  JACK server      $JACK_DEFAULT_SERVER (dummy back end, private to this run)
  instrument       the emulated one, listening on "$port"
  firmware image   $tmp/Firmware/Tarvin.hex (4096 bytes of text, not firmware)
Press Update Firmware (Ctrl+U) in the window: the instrument checks the whole image
and prints PASS or FAIL here. Exit the updater to end the demonstration.

EOF

ALSA_CONFIG_PATH="$tmp/no-alsa.conf" "$tmp/bin/tarvin-updater" \
  > >(sed -u -e "$quiet_alsa" -e 's/^/[updater] /') 2>&1 &
updater_pid=$!

if [ "$press_update" = 1 ]; then
  window="$(timeout 30 xdotool search --sync --onlyvisible --name '^Tarvin Firmware Updater$' | head -n 1)" || true
  if [ -z "$window" ]; then
    echo "run.sh: the updater's window did not show" >&2
    exit 1
  fi
  sleep 1  # first paint
  echo "Pressing Update Firmware (Ctrl+U)..."
  xdotool windowfocus --sync "$window" key --clearmodifiers ctrl+u
  for _ in $(seq 600); do
    grep -qE '^(PASS|FAIL)' "$tmp/instrument.log" && break
    sleep 0.1
  done
  verdict=1
  grep -q '^PASS' "$tmp/instrument.log" && verdict=0
  # The window pauses for 5 s after a transfer and hears nothing meanwhile.
  sleep 6
  echo "Exiting the updater (Ctrl+Q)."
  xdotool windowfocus --sync "$window" key --clearmodifiers ctrl+q || true
  for _ in $(seq 100); do
    kill -0 "$updater_pid" 2>/dev/null || break
    sleep 0.1
  done
  exit "$verdict"
fi

status=0
wait "$updater_pid" || status=$?
updater_pid=""
exit "$status"
