#!/usr/bin/env bash
# The loader against objcopy: bench/loader_bench.sh [--short] [build folder]   (build by default)
# Builds loader_bench, makes a real-sized and a 50 MB Intel HEX file in a temp folder
# (removed afterwards) and prints the tables. --short runs everything fewer times, for a
# CI log (a few seconds either way on a build whose loader is as fast as it should be).
# Use a Release or RelWithDebInfo build.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
quick=()
if [ "${1:-}" = "--short" ]; then
  quick=(--short)
  shift
fi
build="${1:-$root/build}"
command -v objcopy >/dev/null || { echo "loader_bench.sh: objcopy not found (Debian: binutils)" >&2; exit 2; }
cmake --build "$build" --target loader_bench -j"$(nproc)" >/dev/null
folder="$(mktemp -d)"
trap 'rm -rf "$folder"' EXIT
"$build/bench/loader_bench" run "$folder" "${quick[@]}"
