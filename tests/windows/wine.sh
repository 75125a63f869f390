#!/usr/bin/env bash
# Starts or stops Wine for the cross-built tests, as the emulator ctest was given runs it:
#   wine.sh start|stop EMULATOR...      (EMULATOR: env [-u NAME] NAME=VALUE... wine)
# A server kept running spares each test Wine's start-up of several seconds. Its service
# processes must not hold ctest's output pipe, or ctest waits for them until its time-out:
# they start here with nothing of ctest's open.
set -euo pipefail
action=$1; shift
settings=()
for word in "$@"; do
  [[ $word == *=* ]] && settings+=("$word")
done
case $action in
  start)
    env "${settings[@]}" wineserver -p </dev/null >/dev/null 2>&1
    env -u DISPLAY "${settings[@]}" wine wineboot </dev/null >/dev/null 2>&1
    ;;
  stop) env "${settings[@]}" wineserver -k </dev/null >/dev/null 2>&1 || true ;;
  *) echo "usage: $0 start|stop EMULATOR..." >&2; exit 2 ;;
esac
