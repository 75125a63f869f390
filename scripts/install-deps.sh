#!/usr/bin/env bash
# Installs the Debian packages the updater needs; with --test, also what the tests need.
# Does nothing when everything is already there.
set -euo pipefail

packages=(build-essential cmake pkg-config libwxgtk3.2-dev librtmidi-dev libjack-jackd2-dev
          jackd2 xvfb xauth)
if [ "${1:-}" = "--test" ]; then
  packages+=(googletest libgtest-dev xdotool x11-utils imagemagick clang libclang-rt-14-dev
             valgrind)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo -E apt-get install -y -qq --no-install-recommends "${missing[@]}"
