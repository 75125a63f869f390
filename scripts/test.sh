#!/usr/bin/env bash
# Installs what is missing, builds the updater, its tools and tests, and runs every test.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh" --test

build="$root/build"
(cd "$root" && cmake --preset default >/dev/null)
cmake --build "$build" -j"$(nproc)"
cd "$build"
# Two tests a core: they mostly wait on MIDI timing, and every JACK test has a /dev/shm of
# its own (tests/support/jack_namespace.h). A later -j in the arguments overrides this.
ctest --output-on-failure -j"$(($(nproc) * 2))" "$@"
