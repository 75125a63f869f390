#!/usr/bin/env bash
# Fuzzes the HEX loader: scripts/sanitizers/fuzz.sh [seconds]   (60 by default)
# Builds build-fuzz/ with clang and libFuzzer, runs on a copy of the seed corpus and
# exits non-zero when an input crashes the loader or breaks one of the target's rules;
# such inputs are kept in build-fuzz/findings/.
set -euo pipefail

seconds="${1:-60}"
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -eq 0 ]; then
  echo "usage: $0 [seconds]" >&2
  exit 2
fi

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$root/build-fuzz"
cxx="$(command -v clang++ || command -v clang++-14 || true)"
if [ -z "$cxx" ]; then
  echo "fuzz.sh: clang++ not found (Debian: apt-get install clang)" >&2
  exit 2
fi

mkdir -p "$build"
(cd "$root" && cmake --preset fuzz -DCMAKE_CXX_COMPILER="$cxx") >"$build/configure.log" 2>&1 \
  || { cat "$build/configure.log" >&2; exit 2; }
cmake --build "$build" --target hex_loader_fuzz -j"$(nproc)"
[ -z "${TARVIN_BUILD_ONLY:-}" ] || exit 0  # .ci/run builds ahead of the step

corpus="$build/corpus"
findings="$build/findings"
logs="$build/logs"
rm -rf "$corpus" "$logs"
mkdir -p "$findings" "$logs"
cp -r "$root/tests/fuzz/corpus" "$corpus"

# One worker a core, each on its own for the whole time and sharing the corpus folder.
# Inputs up to 66,000 bytes reach every outcome of a raw binary file (the window ends at
# 0xFCFD); -close_fd_mask keeps the target's verbose console quiet. A small quarantine and no
# fill of fresh allocations keep AddressSanitizer from touching new pages on every run:
# the loader allocates little besides the image it returns, so that costs no finding.
workers="${TARVIN_FUZZ_WORKERS:-$(nproc)}"
status=0
(cd "$logs" && ASAN_OPTIONS="quarantine_size_mb=8:max_malloc_fill_size=0:${ASAN_OPTIONS:-}" \
  "$build/tests/hex_loader_fuzz" "$corpus" -jobs="$workers" -workers="$workers" \
  -max_total_time="$seconds" -max_len=66000 -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$findings/" -print_final_stats=1 -close_fd_mask=1) || status=$?

executions=0
for log in "$logs"/fuzz-*.log; do
  n="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)"
  executions=$((executions + ${n:-0}))
done

if [ "$status" -ne 0 ]; then
  for log in "$logs"/fuzz-*.log; do
    grep -q -E "ERROR|broken rule|deadly signal" "$log" && tail -n 40 "$log" >&2
  done
  echo "fuzz.sh: finding (exit $status); inputs in $findings, logs in $logs" >&2
  exit 1
fi
echo "fuzz.sh: no finding in $seconds s: $executions executions by $workers workers," \
  "$((executions / seconds)) a second (goal: 100000 a second with 2 workers; logs in $logs)"
