#!/usr/bin/env bash
# Builds everything without JACK (-DTARVIN_WITH_JACK=OFF) in build-nojack/, as a system
# without it would, and runs every test that needs no JACK server.
#   scripts/checks/test-without-jack.sh [extra ctest arguments]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
"$root/scripts/install-deps.sh" --test

build="$root/build-nojack"
(cd "$root" && cmake --preset nojack >/dev/null)
cmake --build "$build" -j"$(nproc)"
[ -z "${TARVIN_BUILD_ONLY:-}" ] || exit 0  # .ci/run builds ahead of the step
cd "$build"
# The tests that run a JACK server are not built here; the label keeps any that were out.
ctest --output-on-failure -j"$(nproc)" --label-exclude jack "$@"
