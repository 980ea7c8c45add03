#!/usr/bin/env bash
# Sets up what is missing, builds ZEVA with warnings as errors and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset debug -DZEVA_WERROR=ON >/dev/null
cmake --build --preset debug
QT_QPA_PLATFORM=offscreen ctest --preset debug -j2
