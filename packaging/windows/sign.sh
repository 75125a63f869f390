#!/usr/bin/env bash
# Signs Windows programs in place with Authenticode, through osslsigncode, when the
# environment gives a certificate; does nothing when it gives none.
#   TARVIN_SIGN_CERT      the certificate: a PKCS#12 file (.p12/.pfx, key included), or a
#                         PEM/DER certificate (chain) with its key in TARVIN_SIGN_KEY
#   TARVIN_SIGN_KEY       the private key, when the certificate file holds none
#   TARVIN_SIGN_PASSWORD  the password of the PKCS#12 file or of the key, if any
#   TARVIN_SIGN_TIMESTAMP a time-stamping server's URL (the signature outlives the
#                         certificate); none by default, as the build may have no network
# Usage: sign.sh FILE...
set -euo pipefail

[ -n "${TARVIN_SIGN_CERT:-}" ] || exit 0
command -v osslsigncode >/dev/null || { echo "sign.sh: TARVIN_SIGN_CERT is set but osslsigncode is not installed" >&2; exit 1; }
[ -r "$TARVIN_SIGN_CERT" ] || { echo "sign.sh: cannot read the certificate $TARVIN_SIGN_CERT" >&2; exit 1; }

credentials=()
case "$TARVIN_SIGN_CERT" in
  *.p12|*.pfx|*.P12|*.PFX) credentials=(-pkcs12 "$TARVIN_SIGN_CERT") ;;
  *)
    [ -n "${TARVIN_SIGN_KEY:-}" ] || { echo "sign.sh: TARVIN_SIGN_KEY must name the key of $TARVIN_SIGN_CERT" >&2; exit 1; }
    credentials=(-certs "$TARVIN_SIGN_CERT" -key "$TARVIN_SIGN_KEY") ;;
esac
[ -z "${TARVIN_SIGN_TIMESTAMP:-}" ] || credentials+=(-ts "$TARVIN_SIGN_TIMESTAMP")

# The password through a pipe, not on the command line where any process may read it.
sign_one() {
  if [ -n "${TARVIN_SIGN_PASSWORD:-}" ]; then
    osslsigncode sign "${credentials[@]}" -readpass <(printf '%s' "$TARVIN_SIGN_PASSWORD") "$@" </dev/null
  else
    osslsigncode sign "${credentials[@]}" "$@" </dev/null
  fi
}

for file in "$@"; do
  signed="$file.signing"
  if ! sign_one -h sha256 -n "Tarvin Firmware Updater" -in "$file" -out "$signed" >/dev/null; then
    rm -f "$signed"
    echo "sign.sh: could not sign $file" >&2
    exit 1
  fi
  mv -f "$signed" "$file"
  echo "sign.sh: signed $(basename "$file")"
done
