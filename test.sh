#!/usr/bin/env bash
# Builds everything and runs every test with the Qt offscreen platform; exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release
export QT_QPA_PLATFORM=offscreen
ctest --preset release --timeout 600 -j 2
