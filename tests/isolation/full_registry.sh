#!/usr/bin/env bash
# JACK tests on a machine whose registry of JACK servers is full: eight servers of others
# (a user's own, another checkout's), three of them killed with SIGKILL, which keeps their
# places taken (on a machine whose registry already held some, as many as it takes). The
# tests must pass, and must leave the servers, their registry and their files in /dev/shm
# exactly as they were.
#   full_registry.sh [--machine] BUILD_FOLDER
# By default "the machine" is a mount namespace made for this run, with a /dev/shm of its
# own and its mounts shared as systemd's are: it can run beside anything. With --machine
# the eight go into this machine's own /dev/shm (CI's machine, where nothing else runs),
# and their places are freed afterwards.
# Exits 77 (skipped) where no namespace can be made for the run.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

machine=0
if [ "${1:-}" = --machine ]; then
  machine=1
  shift
fi
build="$(cd "${1:?usage: full_registry.sh [--machine] BUILD_FOLDER}" && pwd)"

if [ "$machine" = 0 ] && [ -z "${TARVIN_FULL_REGISTRY_STAND_IN:-}" ]; then
  namespace=(unshare -m)
  [ "$(id -u)" = 0 ] || namespace=(unshare -U -r -m)
  if ! "${namespace[@]}" true 2>/dev/null; then
    echo "full_registry.sh: skipped: cannot make a mount namespace to stand in for the machine" >&2
    exit 77
  fi
  export TARVIN_FULL_REGISTRY_STAND_IN=1
  # util-linux makes the new namespace's mounts private; shared again, as on a systemd
  # machine, a tmpfs a test mounted on /dev/shm would show here unless it kept it private.
  exec "${namespace[@]}" bash -c \
    'mount -t tmpfs -o mode=1777 tarvin-stand-in /dev/shm && mount --make-rshared / && exec bash "$@"' \
    bash "$here/full_registry.sh" "$build"
fi

# The JACK tests that met "Too many servers already active" beside other servers; any
# not built here is left out.
tests=(
  "tests/cli_jack_tests CliSend.SuccessWaitsForTheCompletionPause"
  "tests/app/bin/app_transfer_tests TransferFaultsTest.JackServerStopsDuringTheData"
  "tests/app/bin/app_tests MidiServiceTest.ServerLostMidUpdate*"
)

prefix="tarvin-outside-$$"
pids=()
killed=()
fail() {
  echo "full_registry.sh: $*" >&2
  exit 1
}
# shellcheck source=../../scripts/lib/jack.sh
source "$here/../../scripts/lib/jack.sh"
registry_names() {
  grep -ao "$prefix-[0-9]*" /dev/shm/jack-shm-registry 2>/dev/null | sort -u || true
}

tmp="$(mktemp -d "${TMPDIR:-/tmp}/tarvin-full-registry.XXXXXX")"
cleanup() {
  set +e
  for pid in "${pids[@]}"; do jack_stop "$pid"; done
  if [ "$machine" = 1 ]; then
    # The places the killed servers kept (and any server that had to be killed).
    for name in $(registry_names); do jack_free_place "$name"; done
    find /dev/shm -maxdepth 1 -name "*_${prefix}-*" -delete
    [ -z "$(registry_names)" ] || echo "full_registry.sh: places left in the registry: $(registry_names)" >&2
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT

# Servers until the registry takes no more: eight where it was empty, as in the stand-in.
live=()
full=0
for n in 1 2 3 4 5 6 7 8 9; do
  name="$prefix-$n"
  if ! jack_start "$name" "$tmp/$name.log"; then
    grep -q "Too many servers" "$tmp/$name.log" || fail "server $name did not start: $(cat "$tmp/$name.log")"
    full=1
    break
  fi
  case $n in
    2 | 5 | 8)
      kill -KILL "$jack_pid"
      wait "$jack_pid" 2>/dev/null || true
      killed+=("$name")
      ;;
    *)
      pids+=("$jack_pid")
      live+=("$name")
      ;;
  esac
done
[ "$full" = 1 ] || fail "the registry took nine servers: it was never full"
[ "$machine" = 1 ] || [ "$n" = 9 ] || fail "the stand-in's empty registry took $((n - 1)) servers, not eight"
names_before="$(registry_names)"
registry_before="$(md5sum </dev/shm/jack-shm-registry)"
files_before="$(ls -A /dev/shm)"

ran=0
for entry in "${tests[@]}"; do
  read -r program filter <<<"$entry"
  [ -x "$build/$program" ] || continue
  echo "== $(basename "$program") --gtest_filter=$filter"
  # A user's session names its server; the tests must not go near it.
  status=0
  (cd "$(dirname "$build/$program")" &&
    JACK_DEFAULT_SERVER="$prefix-1" TARVIN_REQUIRE_PRIVATE_JACK=1 \
      "$build/$program" --gtest_filter="$filter") >"$tmp/test.log" 2>&1 || status=$?
  tail -n 3 "$tmp/test.log"
  if [ "$status" != 0 ] || ! grep -qE '^\[  PASSED  \] [1-9]' "$tmp/test.log" || grep -q '^\[  SKIPPED \]' "$tmp/test.log"; then
    cat "$tmp/test.log"
    fail "$(basename "$program") --gtest_filter=$filter did not pass beside a full registry (status $status)"
  fi
  ran=$((ran + 1))
done
[ "$ran" -gt 0 ] || fail "none of the JACK tests is built in $build"

[ "$(md5sum </dev/shm/jack-shm-registry)" = "$registry_before" ] ||
  fail "the tests changed the machine's registry of servers"
[ "$(ls -A /dev/shm)" = "$files_before" ] ||
  fail "the tests changed the machine's /dev/shm: $(diff <(echo "$files_before") <(ls -A /dev/shm) || true)"
[ "$(registry_names)" = "$names_before" ] || fail "the registry's servers changed"
for pid in "${pids[@]}"; do
  kill -0 "$pid" 2>/dev/null || fail "a server outside the tests ended during them"
done
for name in "${live[@]}"; do
  jack_answers "$name" || fail "server $name outside the tests takes no client after them"
done
echo "full_registry.sh: $ran JACK test(s) passed beside a full registry (${#live[@]} servers running, ${#killed[@]} killed), left as it was"
