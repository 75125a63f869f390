#!/usr/bin/env bash
# Checks that every C++ file of ours is laid out as .clang-format says: lists the files
# that differ and fails. With --fix, rewrites them instead. Ours are the tracked files: the
# tree holds no third-party source (RtMidi, googletest and wxWidgets come from the system).
# Debian 12's clang-format (14) is the one the layout is checked with; another version may
# lay a few lines out otherwise. CLANG_FORMAT names another binary.
#   scripts/checks/check-format.sh [--fix]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$root"

fix=0
case "${1:-}" in
  "") ;;
  --fix) fix=1 ;;
  *) echo "usage: $0 [--fix]" >&2; exit 2 ;;
esac

format=${CLANG_FORMAT:-clang-format}
if ! command -v "$format" >/dev/null; then
  # shellcheck source=../lib/packages.sh
  source scripts/lib/packages.sh
  install_missing_packages clang-format
fi

mapfile -t files < <(git ls-files -- '*.cpp' '*.cc' '*.cxx' '*.h' '*.hpp' '*.mm')
jobs=$(nproc)

if [ "$fix" -eq 1 ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 16 -P "$jobs" "$format" -i --style=file
  echo "check-format: ${#files[@]} files formatted; git diff --stat shows what changed"
  exit 0
fi

# --dry-run names each place that differs and still exits 0: a failure is clang-format's own.
# One process, whose lines no other interleaves.
out=$(mktemp)
trap 'rm -f "$out"' EXIT
if ! printf '%s\0' "${files[@]}" | xargs -0 "$format" --dry-run --style=file >"$out" 2>&1; then
  cat "$out" >&2
  echo "check-format: $format failed" >&2
  exit 2
fi
differ=$(sed -n 's/^\(.*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*$/\1/p' "$out" | sort -u)
if [ -n "$differ" ]; then
  count=$(wc -l <<<"$differ")
  echo "check-format: $count of ${#files[@]} files differ from .clang-format:"
  while IFS= read -r file; do echo "  $file"; done <<<"$differ"
  echo "check-format: scripts/checks/check-format.sh --fix rewrites them"
  exit 1
fi
echo "check-format: all ${#files[@]} files as .clang-format lays them out"
