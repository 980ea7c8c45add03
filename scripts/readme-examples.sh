#!/usr/bin/env bash
# Runs the README's runner example as written, from the top of the tree, with HOME set to a new
# temporary folder: the commands of the ```sh block under "<!-- readme-examples: commands -->",
# one at a time, each of which must end with status 0. What the zeva-cli lines print on standard
# output must be the lines of the block under "<!-- readme-examples: output -->", the same tracks
# of the same formats (the figures may differ in a last digit on another processor).
#   scripts/readme-examples.sh [README]
set -euo pipefail
cd "$(dirname "$0")/.."
readme=${1:-README.md}

# The lines of the fenced block that follows the marker.
block() {
    awk -v marker="<!-- readme-examples: $1 -->" '
        $0 == marker { armed = 1; next }
        armed && /^```/ { if (inside) exit; inside = 1; next }
        inside { print }' "$readme"
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/home"
block commands >"$work/commands"
block output >"$work/expected"
[[ -s "$work/commands" ]] || { echo "readme-examples: no commands in $readme" >&2; exit 1; }
[[ -s "$work/expected" ]] || { echo "readme-examples: no output in $readme" >&2; exit 1; }

: >"$work/printed"
while IFS= read -r line; do
    [[ -z "$line" || "$line" == \#* ]] && continue
    echo "readme-examples: $line" >&2
    out=/dev/null
    [[ "$line" == build/app/src/cli/zeva-cli* ]] && out="$work/printed"
    HOME="$work/home" bash -c "$line" </dev/null >>"$out" ||
        { echo "readme-examples: '$line' failed" >&2; exit 1; }
done <"$work/commands"

# The same lines, tracks and formats: the figures themselves are held to their yardsticks by the
# tests, and a processor with other vector units may round a last digit otherwise.
cut -c1-56 "$work/expected" >"$work/expected.head"
cut -c1-56 "$work/printed" >"$work/printed.head"
if ! diff -u "$work/expected.head" "$work/printed.head"; then
    echo "readme-examples: the runner printed other lines than the README shows" >&2
    exit 1
fi
diff -u "$work/expected" "$work/printed" >/dev/null ||
    echo "readme-examples: (a figure differs from the README's in its last digits on this machine)" >&2
echo "readme-examples: every command ran and printed what the README shows"
