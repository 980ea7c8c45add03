#!/usr/bin/env bash
# Runs clang-tidy (the checks of .clang-tidy) over the runner and the core, two files at a time,
# with the compile commands of a configured build (default build/debug). A finding in the runner
# fails, as the runner has been cleaned; the core's findings are shown until it is cleaned too.
#   scripts/clang-tidy.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/debug}
if [[ ! -f "$build/compile_commands.json" ]]; then
    echo "clang-tidy: no $build/compile_commands.json; configure that build first" >&2
    exit 2
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT

# tidy STRICT PATTERN...: clang-tidy over the files git knows under the patterns; the checks in
# STRICT fail. The compiler's own warnings are GCC's business (clang's -Wconversion also counts
# signedness, which GCC leaves to -Wsign-conversion).
tidy() {
    local strict=$1
    shift
    git ls-files -z "$@" |
        xargs -0 -n 1 -P 2 clang-tidy -p "$build" --quiet --extra-arg=-Wno-sign-conversion \
            --warnings-as-errors="$strict" 2>/dev/null
}
status=0
tidy 'bugprone-*,performance-*,cert-err33-c,readability-function-size' 'src/cli/*.cpp' >"$log" || status=1
tidy '' 'src/core/*.cpp' >>"$log" || status=1
cat "$log"
if [[ $status -ne 0 ]]; then
    echo "clang-tidy: findings in the runner above (fix them, or say in a NOLINT comment why one is wrong)" >&2
    exit 1
fi
echo "clang-tidy: the runner has no findings; the core's, if any, are listed above"
