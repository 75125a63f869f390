#!/usr/bin/env bash
# Every shell script of the tree through shellcheck (settings in .shellcheckrc), and a
# shebang on each: the ones named *.sh and the ones whose shebang names a shell. The bash
# completion is sourced by bash-completion, which wants no shebang; its name says bash.
#   scripts/checks/shellcheck.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
# shellcheck source=../lib/packages.sh
source "$root/scripts/lib/packages.sh"
install_missing_packages shellcheck
cd "$root"

scripts=()
no_shebang=()
while IFS= read -r -d '' file; do
  [ -f "$file" ] || continue
  first=""
  IFS= read -r first <"$file" || true
  case $file in
    *.sh)
      scripts+=("$file")
      [[ $first == '#!'* ]] || no_shebang+=("$file")
      ;;
    *.bash) scripts+=("$file") ;;
    *) [[ $first =~ ^'#!'.*[/\ ](ba)?sh$ ]] && scripts+=("$file") ;;
  esac
done < <(git ls-files -z --cached --others --exclude-standard)

status=0
if [ ${#no_shebang[@]} -gt 0 ]; then
  printf 'shellcheck.sh: no shebang: %s\n' "${no_shebang[@]}" >&2
  status=1
fi
shellcheck "${scripts[@]}" || status=1
[ "$status" = 0 ] && echo "shellcheck.sh: ${#scripts[@]} scripts, no finding"
exit "$status"
