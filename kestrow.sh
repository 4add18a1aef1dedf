#!/usr/bin/env bash
# Builds the release preset and starts Kestrow against the simulated controller.
# Usage: ./kestrow.sh [file.tap]
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target kestrow drovoApi drovogcodecompiler
exec build/release/bin/kestrow "$@"
