#!/usr/bin/env bash
# Builds the library, the updater, the tools and their tests with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan/, and runs those tests there: the loader, the
# engine, the platform's services, the instrument, tarvin-send and the window's transfers.
# The rest of the window's behaviour and the installed updater are the plain build's
# (scripts/test.sh): under the sanitizers they took most of this run's time.
#   scripts/sanitizers/sanitize.sh [extra ctest arguments]
# Fails on a failed test and on any sanitizer report at all, also from programs the tests
# start (the instrument, the installed updater) whose exit status a test may not look at:
# every report goes to a file in build-asan/sanitizer-reports/, and any file there fails the run.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/scripts/sanitizers/sanitizer-runs.sh"
"$root/scripts/install-deps.sh" --test

started=$SECONDS
build="$root/build-asan"
supp="$root/tests/sanitizers"
(cd "$root" && cmake --preset sanitize >/dev/null)
cmake --build "$build" -j"$(nproc)"
[ -z "${TARVIN_BUILD_ONLY:-}" ] || exit 0  # .ci/run builds ahead of the step

# Settings for every instrumented process: stop at the first report, write it to a file
# named after the program, keep leak and undefined-behaviour noise of system libraries out.
# With GCC the two sanitizers are separate libraries, and UBSan, once it starts, points
# ASan's report file at its own log_path while its own text still goes to standard error;
# so both get the same log_path, and UBSan aborts, which ASan then reports to that file
# (the stack names the __ubsan_handle_* check; the text is in the program's output).
# Allocation stacks are unwound in full: system libraries have no frame pointers, and
# without their frames a leak inside them could be neither told apart nor suppressed.
sanitizer_env() {  # $1: folder for the reports
  local log="log_path=$1/report:log_exe_name=1"
  export ASAN_OPTIONS="halt_on_error=1:handle_abort=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:fast_unwind_on_malloc=0:$log"
  export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1:suppressions=$supp/ubsan.supp:$log"
}

# First, proof that these settings catch each kind of fault: a run that hid reports
# would pass for the wrong reason.
canary="$build/sanitizer-canary"
"${CXX:-g++}" -std=c++17 -g -O1 -fsanitize=address,undefined -fno-sanitize-recover=all \
  -fno-omit-frame-pointer "$supp/canary.cpp" -o "$canary"
prove_canary "$canary" "sanitizer reports" heap overflow leak none

reports="$build/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports"
status=0
(
  sanitizer_env "$reports"
  cd "$build"
  # Two tests a core, as they mostly wait: each JACK test has a server and /dev/shm of its
  # own, and its server waits for a late client rather than drop what it wrote. A later -j
  # in the arguments overrides this.
  ctest --output-on-failure -j"$(($(nproc) * 2))" "$@"
) || status=$?

show_reports "$reports" "sanitizer reports" || status=1
echo "sanitize.sh: $((SECONDS - started)) s, $([ "$status" -eq 0 ] && echo passed || echo FAILED)"
exit "$status"
