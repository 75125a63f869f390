#!/usr/bin/env bash
# Sourced. Installs the Debian packages not installed yet, with sudo when not root, and
# says which; does nothing when all are there.
#   install_missing_packages PACKAGE...
#   as_root COMMAND...   runs COMMAND as root, with sudo when not root, for apt's sake
#                        without questions
as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    env DEBIAN_FRONTEND=noninteractive "$@"
  else
    sudo env DEBIAN_FRONTEND=noninteractive "$@"
  fi
}

install_missing_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  as_root apt-get update -qq
  as_root apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
