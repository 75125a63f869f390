#!/usr/bin/env bash
# Start-up against a bare window, in one run: bench/startup_bench.sh [build folder] [runs]
# Under a private Xvfb, starts the real tarvin-updater and a bare wx window with the same
# controls (startup_bare_window), in turn, `runs` times each (11 by default), and measures
# exec -> top-level window mapped; first with no JACK server, then with a private dummy JACK
# server holding one port (the emulated instrument's). Then `tarvin-send list` against
# `jack_lsp` on that server. Prints medians and ratios. Not a test: figures vary by machine.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
runs="${2:-11}"
# shellcheck source=../scripts/lib/jack.sh
source "$root/scripts/lib/jack.sh"
# shellcheck source=../scripts/lib/xvfb.sh
source "$root/scripts/lib/xvfb.sh"
for tool in Xvfb jackd jack_lsp; do
    command -v "$tool" >/dev/null || { echo "startup_bench.sh: $tool not found" >&2; exit 2; }
done
cmake --build "$build" --target tarvin-updater tarvin-send tarvin-instrument startup_bare_window window_mapped \
    -j2 >/dev/null
updater="$build/bin/tarvin-updater"
send="$build/bin/tarvin-send"
instrument="$build/bin/tarvin-instrument"
bare="$build/bench/startup_bare_window"
mapped="$build/bench/window_mapped"
title="Tarvin Firmware Updater"

work="$(mktemp -d)"
jack_pid="" instrument_pid=""
cleanup() {
    stop_process "$instrument_pid"
    [ -z "$jack_pid" ] || jack_stop "$jack_pid"
    xvfb_stop
    rm -rf "$work"
}
trap cleanup EXIT

# Kept as it is between clients: a server that resets as the last one leaves refuses the next
# for a moment.
xvfb_start 1024x768x24 -noreset || { echo "startup_bench.sh: Xvfb did not start" >&2; exit 2; }

export JACK_DEFAULT_SERVER="startup-bench-$$"
export JACK_NO_START_SERVER=1

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Alternates the two programs so that both meet the same machine.
windows() {
    : >"$work/bare" && : >"$work/updater"
    for _ in $(seq "$runs"); do
        "$mapped" "$title" "$bare" >>"$work/bare"
        "$mapped" "$title" "$updater" >>"$work/updater"
    done
    local b u
    b="$(median <"$work/bare")"
    u="$(median <"$work/updater")"
    printf '%-44s %9s ms %9s ms %6.2f x\n' "$1" "$b" "$u" "$(echo "$u / $b" | bc -l)"
}

ms_of() {
    local start end
    start=$EPOCHREALTIME
    "$@" >/dev/null 2>&1 || true
    end=$EPOCHREALTIME
    echo "($end - $start) * 1000" | bc -l
}

printf '%-44s %12s %12s %8s\n' "exec -> window mapped ($runs runs, medians)" "bare window" "updater" "ratio"
windows "no MIDI service"

jack_start "$JACK_DEFAULT_SERVER" "$work/jackd.log" ||
    { echo "startup_bench.sh: the JACK server did not start: $(cat "$work/jackd.log")" >&2; exit 2; }
"$instrument" --timeout 3600 --idle-timeout 3600 >"$work/instrument.log" 2>&1 &
instrument_pid=$!
port="Tarvin Bootloader (emulated)"
jack_wait_for_port "$port:$port" "$instrument_pid" ||
    { echo "startup_bench.sh: the emulated instrument did not start: $(cat "$work/instrument.log")" >&2; exit 2; }
windows "JACK server with one port"

: >"$work/lsp" && : >"$work/list"
for _ in $(seq "$runs"); do
    ms_of jack_lsp >>"$work/lsp"
    ms_of "$send" list >>"$work/list"
done
l="$(median <"$work/lsp")"
s="$(median <"$work/list")"
printf '\n%-44s %9.1f ms %9.1f ms %6.2f x\n' "jack_lsp vs tarvin-send list (JACK running)" "$l" "$s" \
    "$(echo "$s / $l" | bc -l)"
echo "tarvin-send list printed:"
"$send" list
