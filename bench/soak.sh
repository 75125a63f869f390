#!/usr/bin/env bash
# N firmware transfers back to back (default 200) through one updater: the real
# application object and window on a private X server, sending to the emulated instrument
# over a private JACK server at the fastest interval, with the packet size alternating,
# mostly small images and now and then the largest, another image loaded, the ports
# rescanned and the instrument restarted every so often. Each transfer is judged by the
# instrument. Prints the transfers passed, resident memory, open descriptors and threads
# after the first and the last transfer, and the JACK clients and ports left on the server.
# Fails when a transfer fails, memory grows by 1 MB or more, or anything is left behind.
# About 15 minutes for 200; not part of CI. JACK clients of anything else on the machine
# should wait meanwhile (libjack names client sockets per client name, not per server).
#   bench/soak.sh [N]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
transfers="${1:-200}"
"$root/scripts/install-deps.sh" --test

build="$root/build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target soak tarvin-instrument

started=$SECONDS
status=0
# The updater's console line for each header and trailer says nothing here.
"$build/bench/soak" "$transfers" | grep -vxE 'Firmware (Header|Trailer):' || status=$?
echo "soak.sh: $transfers transfers, $((SECONDS - started)) s, $([ "$status" -eq 0 ] && echo passed || echo FAILED)"
exit "$status"
