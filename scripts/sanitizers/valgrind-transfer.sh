#!/usr/bin/env bash
# One whole transfer of the largest image (60,670 bytes, 0x1000..0xFCFD, 256-byte packets
# every 150 ms) under valgrind memcheck: the real application object and window, and the
# emulated instrument that receives and judges it, both run by valgrind. JACK and the
# X server are not ours and run natively. Takes a few minutes; not part of CI.
#   scripts/sanitizers/valgrind-transfer.sh
# Fails on any memcheck error (invalid read or write, use of uninitialised memory, bad
# free) in either program, or when the transfer fails. Leaks are the sanitizer run's job.
# The logs stay in build-vg/valgrind/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
"$root/scripts/install-deps.sh" --test

started=$SECONDS
build="$root/build-vg"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target app_transfer_tests tarvin-instrument tarvin-updater

logs="$build/valgrind"
rm -rf "$logs"
mkdir -p "$logs"
test_case="Images/TransferInstrumentTest.InstrumentVerifiesTheImage/Largest"

# Under valgrind the programs' JACK callbacks miss the real-time deadline now and then;
# the test's JACK servers wait for a late client instead of dropping what it wrote.

status=0
# GLib's own allocator hides its blocks from memcheck; plain malloc shows them.
# --fair-sched: valgrind runs one thread at a time; JACK's thread gets its turn promptly.
G_SLICE=always-malloc G_DEBUG=gc-friendly \
valgrind --tool=memcheck --error-exitcode=99 --fair-sched=yes --track-origins=yes --leak-check=no \
  --num-callers=40 --trace-children=yes --child-silent-after-fork=yes \
  --trace-children-skip='*/jackd,*/Xvfb' \
  --suppressions="$root/tests/sanitizers/valgrind.supp" \
  --log-file="$logs/memcheck.%p.log" \
  "$build/tests/app/bin/app_transfer_tests" --gtest_filter="$test_case" || status=$?

# One log per program valgrind ran; each must end with no error, and both must be there.
seen=""
for log in "$logs"/memcheck.*.log; do
  program=$(sed -n 's/^==[0-9]*== Command: \([^ ]*\).*/\1/p' "$log" | head -n 1)
  seen="$seen $(basename "$program")"
  summary=$(grep -h "ERROR SUMMARY" "$log" | tail -n 1 | sed 's/^==[0-9]*== //')
  echo "valgrind-transfer.sh: $(basename "$program"): ${summary:-no summary (did not finish)}"
  if ! grep -q "ERROR SUMMARY: 0 errors" "$log"; then
    status=1
    echo "  see $log"
  fi
done
for program in app_transfer_tests tarvin-instrument; do
  if [[ " $seen " != *" $program "* ]]; then
    echo "valgrind-transfer.sh: $program did not run under valgrind"
    status=1
  fi
done
echo "valgrind-transfer.sh: $((SECONDS - started)) s, $([ "$status" -eq 0 ] && echo passed || echo FAILED)"
exit "$status"
