#!/usr/bin/env bash
# kill -9 during runs with --db, COUNT times at random moments: after each, the database opens,
# passes PRAGMA integrity_check and holds whole rows; a last run completes the library.
# Usage: scripts/store-kill.sh [ZEVA-CLI] [COUNT] (default build/app/src/cli/zeva-cli, 20). Needs sox and sqlite3.
set -euo pipefail
cli="${1:-build/app/src/cli/zeva-cli}"
count="${2:-20}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
lib="$work/library"
for a in $(seq 1 6); do
    mkdir -p "$lib/Album $a"
    for t in $(seq 1 8); do
        sox -n -r 44100 -b 16 -c 2 "$lib/Album $a/$(printf %02d "$t").wav" synth 8 sine $((100 * t + a)) gain -3
    done
done
total=$(ls "$lib"/*/*.wav | wc -l)
db="$work/zeva.sqlite"
for k in $(seq 1 "$count"); do
    # Every other run analyses everything again, so that the kills fall among writes.
    rescan=$([ $((k % 2)) = 0 ] && echo --rescan || true)
    "$cli" -j 2 --db "$db" $rescan --measures "$lib" >/dev/null 2>&1 &
    pid=$!
    sleep "$((RANDOM % 2)).$(printf %03d $((RANDOM % 1000)))"
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    check=$(sqlite3 "$db" "PRAGMA integrity_check")
    # Killed before the layout was made: an empty database, which the next run sets up.
    if [ "$(sqlite3 "$db" "SELECT count(*) FROM sqlite_master WHERE name = 'tracks'")" = 0 ]; then
        echo "kill $k: integrity $check, no layout yet"
        continue
    fi
    rows=$(sqlite3 "$db" "SELECT count(*) FROM tracks")
    bad=$(sqlite3 "$db" "SELECT count(*) FROM tracks LEFT JOIN track_lines USING(path, settings_key) WHERE error IS NULL AND (json IS NULL OR record IS NULL OR peak_max IS NULL)")
    echo "kill $k: integrity $check, $rows of $total tracks stored, $bad incomplete"
    [ "$check" = ok ] && [ "$bad" = 0 ] || exit 1
done
"$cli" -j 2 --db "$db" --measures "$lib" >/dev/null
rows=$(sqlite3 "$db" "SELECT count(*) FROM tracks")
echo "after a last run: $rows of $total tracks stored, integrity $(sqlite3 "$db" "PRAGMA integrity_check")"
[ "$rows" = "$total" ]
