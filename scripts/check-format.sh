#!/usr/bin/env bash
# check-format.sh - fails, naming the files, when a C++ file of the tree is not laid out as
# .clang-format says. Debian 12's clang-format 14 is the one the tree follows: other versions
# lay some lines out differently.
set -euo pipefail
cd "$(dirname "$0")/.."
format=clang-format-14
command -v "$format" >/dev/null 2>&1 || format=clang-format
unformatted=()
while IFS= read -r file; do
  if ! "$format" --style=file --dry-run -Werror "$file" >/dev/null 2>&1; then unformatted+=("$file"); fi
done < <(git ls-files '*.cpp' '*.h' 2>/dev/null || find raster geometry render host winapi tools tests bench -name '*.cpp' -o -name '*.h')
if [ ${#unformatted[@]} -gt 0 ]; then
  echo "check-format: not laid out as .clang-format says (run $format -i on them): ${unformatted[*]}" >&2
  exit 1
fi
echo "check-format: every C++ file follows .clang-format"
