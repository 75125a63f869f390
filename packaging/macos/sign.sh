#!/usr/bin/env bash
# Signs macOS programs and bundles in place with the Developer ID the environment names
# (TARVIN_MACOS_SIGN_IDENTITY, a certificate in the keychain), with the hardened runtime and
# a secure time stamp as notarization requires; does nothing when it names none.
# Usage: sign.sh PATH...
set -euo pipefail

[ -n "${TARVIN_MACOS_SIGN_IDENTITY:-}" ] || exit 0
for path in "$@"; do
  codesign --force --options runtime --timestamp --sign "$TARVIN_MACOS_SIGN_IDENTITY" "$path"
  codesign --verify --strict --verbose=2 "$path"
done
