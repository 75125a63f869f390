#!/usr/bin/env bash
# What scripts/sanitizers/sanitize.sh and scripts/sanitizers/tsan.sh share; sourced by them, each of which
# defines sanitizer_env (its settings, given the folder for the reports) first.

# Proof that the settings catch each kind of fault: a run that hid reports would pass for
# the wrong reason. Runs the canary program with each fault; "none" must pass with no
# report, every other fault must fail and leave one.
#   prove_canary CANARY WHAT FAULT...   (WHAT: what would go unnoticed, for the message)
prove_canary() {
  local canary=$1 what=$2 reports="$1-reports" fault status reported ok
  shift 2
  for fault in "$@"; do
    rm -rf "$reports" && mkdir -p "$reports"
    status=0
    (sanitizer_env "$reports" && "$canary" "$fault" >/dev/null 2>&1) || status=$?
    reported=$(find "$reports" -type f | wc -l)
    if [ "$fault" = none ]; then
      ok=$([ "$status" -eq 0 ] && [ "$reported" -eq 0 ] && echo yes || echo no)
    else
      ok=$([ "$status" -ne 0 ] && [ "$reported" -ne 0 ] && echo yes || echo no)
    fi
    if [ "$ok" != yes ]; then
      echo "$(basename "$0"): the canary's '$fault' gave status $status and $reported report file(s);" \
           "$what would not be noticed" >&2
      exit 1
    fi
  done
  rm -rf "$reports"
}

# Prints every report in FOLDER, also those of programs whose exit status no test looked
# at; returns 1 when there is any.
#   show_reports FOLDER KIND   (KIND: "sanitizer reports", for the heading)
show_reports() {
  local found report
  found=$(find "$1" -type f | sort)
  [ -n "$found" ] || return 0
  echo
  echo "$(basename "$0"): $2 (each one fails the run):"
  for report in $found; do
    echo "===== $(basename "$report")"
    cat "$report"
  done
  return 1
}
