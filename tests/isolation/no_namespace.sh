#!/usr/bin/env bash
# A JACK test where the kernel gives its program no namespace (no capability to make a
# mount namespace, no user namespace left to make one in): skipped with the reason, never
# run on the machine's /dev/shm, and a failure with TARVIN_REQUIRE_PRIVATE_JACK.
#   no_namespace.sh JACK_TEST_PROGRAM GTEST_FILTER
# Exits 77 (skipped) where this run cannot make the user namespace that takes them away.
set -euo pipefail
program="${1:?usage: no_namespace.sh JACK_TEST_PROGRAM GTEST_FILTER}"
filter="${2:?usage: no_namespace.sh JACK_TEST_PROGRAM GTEST_FILTER}"

# In a user namespace of its own: no further user namespaces, and no capabilities left
# for what it runs.
without_namespaces() {
  unshare -U -r sh -c 'echo 0 >/proc/sys/user/max_user_namespaces &&
    exec setpriv --inh-caps=-all --bounding-set=-all "$@"' sh "$@"
}
if ! without_namespaces true 2>/dev/null; then
  echo "no_namespace.sh: skipped: this run cannot make a user namespace to take namespaces away in" >&2
  exit 77
fi

tmp="$(mktemp -d "${TMPDIR:-/tmp}/tarvin-no-namespace.XXXXXX")"
trap 'rm -rf "$tmp"' EXIT
fail() {
  echo "no_namespace.sh: $*" >&2
  cat "$tmp/out" >&2
  exit 1
}

status=0
without_namespaces env -u TARVIN_REQUIRE_PRIVATE_JACK "$program" --gtest_filter="$filter" >"$tmp/out" 2>&1 || status=$?
[ "$status" = 0 ] || fail "the skipped run ended with status $status"
grep -q '^\[  SKIPPED \] [1-9]' "$tmp/out" || fail "the test was not skipped"
grep -q "would share libjack's registry" "$tmp/out" || fail "the skip gives no reason"
grep -q "user namespace" "$tmp/out" || fail "the reason does not say what was refused"
! grep -q '^\[       OK \]' "$tmp/out" || fail "a test ran without a namespace"
! grep -q 'no JACK server outside' "$tmp/out" || fail "a test's body went as far as starting a JACK server"

status=0
without_namespaces env TARVIN_REQUIRE_PRIVATE_JACK=1 "$program" --gtest_filter="$filter" >"$tmp/out" 2>&1 || status=$?
[ "$status" != 0 ] || fail "with TARVIN_REQUIRE_PRIVATE_JACK the run passed"
grep -q '^\[  FAILED  \] [1-9]' "$tmp/out" || fail "with TARVIN_REQUIRE_PRIVATE_JACK the test did not fail"
grep -q "would share libjack's registry" "$tmp/out" || fail "the failure gives no reason"
echo "no_namespace.sh: skipped with its reason, and failed where a namespace is required"
