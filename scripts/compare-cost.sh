#!/usr/bin/env bash
# The cost of `zeva-cli compare A B` beside its yardstick, `zeva-cli --measures A`, in one run:
# wall time and peak memory (maximum resident set) of each, alternated ROUNDS times, and the ratios
# of the medians. A and B default to the benchmarks' five-minute track and its shifted, quieter copy.
set -euo pipefail
cli=${ZEVA_CLI:-build/release/src/cli/zeva-cli}
a=${1:?usage: compare-cost.sh A.wav B.wav [ROUNDS]}
b=${2:?usage: compare-cost.sh A.wav B.wav [ROUNDS]}
rounds=${3:-5}
out=$(mktemp)
trap 'rm -f "$out"' EXIT
for ((i = 0; i < rounds; i++)); do
    /usr/bin/time -f "one %e %M" -a -o "$out" "$cli" -q --measures "$a" >/dev/null
    /usr/bin/time -f "two %e %M" -a -o "$out" "$cli" compare "$a" "$b" >/dev/null
done
python3 - "$out" <<'PY'
import statistics, sys
rows = [l.split() for l in open(sys.argv[1]) if l.startswith(("one", "two"))]
med = lambda kind, k: statistics.median(float(r[k]) for r in rows if r[0] == kind)
t1, t2, m1, m2 = med("one", 1), med("two", 1), med("one", 2), med("two", 2)
print(f"--measures A: {t1:.2f} s, {m1 / 1024:.0f} MiB;  compare A B: {t2:.2f} s, {m2 / 1024:.0f} MiB")
print(f"ratios: time {t2 / t1:.2f}x, peak memory {m2 / m1:.2f}x")
PY
