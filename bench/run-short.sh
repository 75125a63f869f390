#!/usr/bin/env bash
# Every bench once, in a short form, so that none stops working unseen:
#   bench/run-short.sh [build folder]   (build by default)
# Builds the benches and runs each briefly on private servers of its own (Xvfb, JACK on its
# dummy back end), printing its figures and how long it took; fails when any of them fails.
# Short runs give rough figures: for figures to compare, run each bench in full.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"

if ! log="$(cmake --build "$build" -j"$(nproc)" --target loader_bench startup_bare_window window_mapped \
    transfer_bench pacing_bench soak jack_connect_leak tarvin-updater tarvin-send tarvin-instrument 2>&1)"; then
    echo "$log" | tail -n 40
    echo "run-short.sh: the benches do not build" >&2
    exit 1
fi

failed=()
run() {
    local name="$1" began=$SECONDS status=0
    shift
    echo "== $name"
    # The window's console line for each header and trailer says nothing here.
    "$@" 2>&1 | grep -vxE 'Firmware (Header|Trailer):'
    status=${PIPESTATUS[0]}
    if [ "$status" -eq 0 ]; then
        echo "== $name took $((SECONDS - began)) s"
    else
        echo "== $name FAILED with status $status after $((SECONDS - began)) s"
        failed+=("$name")
    fi
    echo
}

run "loader against objcopy" bash "$root/bench/loader_bench.sh" --short "$build"
run "start-up against a bare window, 3 runs" bash "$root/bench/startup_bench.sh" "$build" 3
# JACK's usual rate with a long period: the bench's own short period loses messages in xruns
# on a loaded machine, which a CI run is.
run "window's pacing, 16 data messages" "$build/bench/transfer_bench" --short 48000 1024
run "window and tarvin-send pacing side by side, 4 data messages" "$build/bench/pacing_bench" 4
run "soak, 6 transfers" "$build/bench/soak" 6
run "MIDI library's cost of a JACK connect without a server, 200 tries" "$build/bench/jack_connect_leak" 200

if [ "${#failed[@]}" -gt 0 ]; then
    printf 'run-short.sh: failed: %s\n' "${failed[*]}" >&2
    exit 1
fi
echo "run-short.sh: every bench ran"
