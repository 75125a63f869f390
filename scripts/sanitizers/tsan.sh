#!/usr/bin/env bash
# Builds the programs and the tests of the threaded parts with ThreadSanitizer in build-tsan/,
# and runs those tests there: the engine's (bounded work, the text lookup), the platform's
# (stop requests), and those over JACK, whose callbacks run on JACK's threads: tarvin-send's,
# the instrument's and the window's transfers (its listing thread). The loader's tests and
# tarvin-send's without a MIDI service run no thread of ours; they and the rest of the
# window's are the plain build's and scripts/sanitizers/sanitize.sh's.
#   scripts/sanitizers/tsan.sh [extra ctest arguments]
# Fails on a failed test and on any report at all, also from programs the tests start (the
# instrument, tarvin-send): every report goes to a file in build-tsan/sanitizer-reports/,
# and any file there fails the run. A program of build-tsan/ run by hand wants the same
# suppressions: TSAN_OPTIONS=suppressions=tests/sanitizers/tsan.supp.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/scripts/sanitizers/sanitizer-runs.sh"
"$root/scripts/install-deps.sh" --test

started=$SECONDS
build="$root/build-tsan"
supp="$root/tests/sanitizers"
(cd "$root" && cmake --preset thread >/dev/null)
cmake --build "$build" -j"$(nproc)" --target tarvin-send tarvin-instrument tarvin-updater translations \
  platform_tests text_tests transfer_tests ports_tests midi_tests cli_jack_tests instrument_jack_tests app_transfer_tests
[ -z "${TARVIN_BUILD_ONLY:-}" ] || exit 0  # .ci/run builds ahead of the step

# Every report goes on (a run shows all its races, not the first), each to a file named
# after the program; the process then exits with 66. The history kept for the earlier
# access of a race is raised: JACK's threads run long between two of ours.
# Reports wholly inside the system's uninstrumented libraries are suppressed (tsan.supp).
sanitizer_env() {  # $1: folder for the reports
  export TSAN_OPTIONS="halt_on_error=0:exitcode=66:history_size=4:second_deadlock_stack=1:suppressions=$supp/tsan.supp:print_suppressions=0:log_path=$1/report:log_exe_name=1"
}

# First, proof that these settings catch a race: a run that hid reports would pass for
# the wrong reason.
canary="$build/sanitizer-canary"
"${CXX:-g++}" -std=c++17 -g -O2 -fsanitize=thread -fno-omit-frame-pointer "$supp/canary.cpp" -o "$canary"
prove_canary "$canary" races race none

reports="$build/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports"
status=0
(
  sanitizer_env "$reports"
  # One run over the folders, so that no folder's longest test leaves the cores idle. Two
  # tests a core: the transfers over JACK are paced in real time and mostly wait, and each
  # JACK test has a server and /dev/shm of its own. Of cli/ and instrument/ only the
  # programs over JACK are built here: the others' placeholders stay out.
  pool="$build/tsan-tests"
  mkdir -p "$pool"
  for folder in platform text transfer ports midi cli instrument app; do
    echo "subdirs(\"$build/tests/$folder\")"
  done >"$pool/CTestTestfile.cmake"
  ctest --test-dir "$pool" --output-on-failure -j"$(($(nproc) * 2))" -E '_NOT_BUILT$' "$@"
) || status=$?

show_reports "$reports" "ThreadSanitizer reports" || status=1
echo "tsan.sh: $((SECONDS - started)) s, $([ "$status" -eq 0 ] && echo passed || echo FAILED)"
exit "$status"
