#!/usr/bin/env bash
# Sets up what is missing, builds ZEVA and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target zeva

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<'MSG'
ZEVA is a desktop program and there is no display here (DISPLAY is not set).
To run it on a virtual display, use:

    xvfb-run -a -s "-screen 0 1280x1024x24" scripts/run.sh
MSG
  exit 1
fi
exec build/release/ZEVA "$@"
