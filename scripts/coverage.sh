#!/usr/bin/env bash
# The core's line and function coverage under its own tests (a figure to look at, not a gate):
# builds the coverage preset (the core and its tests, no Qt, with gcov), runs the tests, and
# writes build/coverage/core.info and the HTML pages in build/coverage/html.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset coverage >/dev/null
cmake --build --preset coverage
find build/coverage -name '*.gcda' -delete
ctest --preset coverage >/dev/null
lcov --quiet --capture --directory build/coverage --output-file build/coverage/all.info
lcov --quiet --extract build/coverage/all.info "$PWD/src/core/*" --output-file build/coverage/core.info
genhtml --quiet build/coverage/core.info --output-directory build/coverage/html
lcov --summary build/coverage/core.info
