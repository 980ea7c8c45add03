#!/usr/bin/env bash
# Sets up what is missing to build and run ZEVA, builds it and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<'MSG'
ZEVA is a desktop program and there is no display here (DISPLAY is not set); nothing was built.
To run it on a virtual display, use:

    xvfb-run -a -s "-screen 0 1280x1024x24" scripts/run.sh
MSG
  exit 1
fi

bash scripts/install-deps.sh run
# The programs alone, optimised (the tests and the benchmarks are scripts/test.sh's).
cmake --preset app >/dev/null
cmake --build --preset app --target zeva
exec build/app/src/app/ZEVA "$@"
