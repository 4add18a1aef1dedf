#!/usr/bin/env bash
# Fails when a C++ source or header of the repository is not formatted by .clang-format.
# The formatter's version is pinned: another version formats some constructs differently.
set -euo pipefail
cd "$(dirname "$0")/.."
formatter=clang-format-14
command -v "$formatter" >/dev/null || { echo "check-format: $formatter is not installed (tools/install-deps.sh)" >&2; exit 2; }
mapfile -t files < <(git ls-files '*.cpp' '*.h')
"$formatter" --dry-run -Werror "${files[@]}"
echo "check-format: ${#files[@]} files formatted"
