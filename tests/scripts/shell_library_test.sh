#!/usr/bin/env bash
# scripts/lib/: the missing packages installed, and only those, through sudo when not root;
# a private JACK server that answers once started, a start that cannot succeed returning
# instead of waiting, and the place of a killed server freed; a private Xvfb display that
# takes clients, and a server that fails to start reported.
# The JACK servers run in a mount namespace with a /dev/shm of its own.
# Exits 77 (skipped) where no namespace can be made.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
lib="$here/../../scripts/lib"

if [ -z "${TARVIN_SHELL_LIBRARY_NAMESPACE:-}" ]; then
  namespace=(unshare -m)
  [ "$(id -u)" = 0 ] || namespace=(unshare -U -r -m)
  if ! "${namespace[@]}" true 2>/dev/null; then
    echo "shell_library_test.sh: skipped: cannot make a mount namespace for the JACK servers" >&2
    exit 77
  fi
  export TARVIN_SHELL_LIBRARY_NAMESPACE=1
  exec "${namespace[@]}" bash -c 'mount -t tmpfs -o mode=1777 tmpfs /dev/shm && exec bash "$@"' \
    bash "${BASH_SOURCE[0]}"
fi

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
tmp="$(mktemp -d "${TMPDIR:-/tmp}/tarvin-shell-library.XXXXXX")"

# ---- packages: dpkg-query, id, sudo and apt-get stand-ins that write down each call
mkdir "$tmp/bin"
cat >"$tmp/bin/dpkg-query" <<'STUB'
#!/usr/bin/env bash
for p in $MISSING; do [ "${*: -1}" = "$p" ] && exit 1; done
echo "install ok installed"
STUB
cat >"$tmp/bin/id" <<'STUB'
#!/usr/bin/env bash
echo "$FAKE_UID"
STUB
cat >"$tmp/bin/sudo" <<'STUB'
#!/usr/bin/env bash
echo "sudo" >>"$CALLS"
exec "$@"
STUB
cat >"$tmp/bin/apt-get" <<'STUB'
#!/usr/bin/env bash
echo "DEBIAN_FRONTEND=$DEBIAN_FRONTEND apt-get $*" >>"$CALLS"
STUB
chmod +x "$tmp/bin"/*

# uid; the packages missing; the calls expected, "|" between them
cases=(
  "0;;"
  "0;b;DEBIAN_FRONTEND=noninteractive apt-get update -qq|DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends b"
  "1000;a c;sudo|DEBIAN_FRONTEND=noninteractive apt-get update -qq|sudo|DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends a c"
)
for entry in "${cases[@]}"; do
  IFS=';' read -r uid missing expected <<<"$entry"
  : >"$tmp/calls"
  (PATH="$tmp/bin:$PATH" FAKE_UID=$uid MISSING=$missing CALLS="$tmp/calls" \
    bash -c 'source "$1/packages.sh" && install_missing_packages a b c' bash "$lib") >"$tmp/out" ||
    fail "packages (uid $uid, missing '$missing'): status $?"
  [ "$(paste -sd '|' "$tmp/calls")" = "$expected" ] ||
    fail "packages (uid $uid, missing '$missing'): calls '$(paste -sd '|' "$tmp/calls")', not '$expected'"
  if [ -n "$missing" ]; then
    grep -qx "Installing: $missing" "$tmp/out" || fail "packages: does not say it installs $missing"
  else
    [ ! -s "$tmp/out" ] || fail "packages: says something with nothing missing: $(cat "$tmp/out")"
  fi
done

# ---- JACK
# shellcheck source=../../scripts/lib/jack.sh
source "$lib/jack.sh"
name="shell-library-$$"
if jack_start "$name" "$tmp/first.log"; then
  first=$jack_pid
  jack_answers "$name" || fail "jack: the server started does not answer"
  # The running server answers for the name: a second start must not take that for its own.
  if jack_start "$name" "$tmp/second.log"; then
    fail "jack: a second server of the same name was taken as started"
  fi
  kill -0 "$first" 2>/dev/null || fail "jack: the second start ended the first server"
  kill -KILL "$first"
  wait "$first" 2>/dev/null || true
  jack_listed "$name" || fail "jack: a killed server left no place in the registry"
  jack_free_place "$name"
  ! jack_listed "$name" || fail "jack: the killed server's place was not freed"
  jack_start "$name" "$tmp/third.log" || fail "jack: no server after the place was freed"
  jack_stop "$jack_pid"
  ! kill -0 "$jack_pid" 2>/dev/null || fail "jack: jack_stop left the server running"
  ! jack_listed "$name" || fail "jack: a stopped server kept its place"
else
  fail "jack: the server did not start: $(cat "$tmp/first.log")"
fi

# A server that ends at once: the start returns rather than waiting for an answer.
printf '#!/bin/sh\necho cannot start >&2\nexit 1\n' >"$tmp/bin/jackd"
chmod +x "$tmp/bin/jackd"
if PATH="$tmp/bin:$PATH" jack_start "$name-failing" "$tmp/failing.log"; then
  fail "jack: a server that ended was taken as started"
fi
grep -q "cannot start" "$tmp/failing.log" || fail "jack: the server's complaint is not in its log"

# ---- Xvfb
# shellcheck source=../../scripts/lib/xvfb.sh
source "$lib/xvfb.sh"
if xvfb_start 640x480x24; then
  xdpyinfo >/dev/null 2>&1 || fail "xvfb: $DISPLAY takes no client"
  pid=$xvfb_pid
  xvfb_stop
  ! kill -0 "$pid" 2>/dev/null || fail "xvfb: xvfb_stop left the server running"
else
  fail "xvfb: the server did not start"
fi
if (xvfb_start nonsense); then
  fail "xvfb: a server refusing its screen was taken as started"
fi

rm -rf "$tmp"
[ "$failures" = 0 ] || exit 1
echo "shell_library_test.sh: passed"
