#!/usr/bin/env bash
# The results store's costs, measured in one run (ratios, not absolute times: the machine is shared):
#   1. a first run with --db over 100 short tracks against the same run without it;
#   2. a second run over the same unchanged tracks against the first;
#   3. a store of 10,000 track rows: its size, and the time of the album view.
# Usage: scripts/store-speed.sh [ZEVA-CLI] (default build/app/src/cli/zeva-cli). Needs sox and sqlite3.
set -euo pipefail
cli="${1:-build/app/src/cli/zeva-cli}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
lib="$work/library"
for a in $(seq 1 10); do
    mkdir -p "$lib/Album $a"
    for t in $(seq 1 10); do
        sox -n -r 44100 -b 16 -c 2 "$lib/Album $a/$(printf %02d "$t") Track.wav" \
            synth 10 sine $((200 + 37 * t + a)) sine $((300 + 11 * a)) gain -$((t % 7 + 1))
    done
done
now() { date +%s.%N; }
best() {  # the best of five runs of a command: wall seconds and CPU seconds (user + system)
    local b=999 c=999
    for _ in 1 2 3 4 5; do
        # The status is not the point here (the empty folder's run ends with 1: no tracks).
        /usr/bin/time -f "%e %U %S" -o "$work/time" "$@" >/dev/null 2>&1 || true
        read -r e u s < <(tail -n 1 "$work/time")
        b=$(echo "$e $b" | awk '{print ($1 < $2) ? $1 : $2}')
        c=$(echo "$u $s $c" | awk '{t = $1 + $2; print (t < $3) ? t : $3}')
    done
    echo "$b $c"
}
cat "$lib"/*/*.wav >/dev/null  # warm the page cache
mkdir -p "$work/empty"
read -r startw startc < <(best "$cli" "$work/empty")
read -r plainw plainc < <(best "$cli" -j 2 --measures --csv "$work/a.csv" "$lib")
first() { rm -f "$work/db.sqlite" "$work/db.sqlite-wal" "$work/db.sqlite-shm"; "$cli" -j 2 --measures --db "$work/db.sqlite" --csv "$work/b.csv" "$lib"; }
export -f first; export cli work lib
read -r firstw firstc < <(best bash -c first)
read -r secondw secondc < <(best "$cli" -j 2 --measures --db "$work/db.sqlite" --csv "$work/c.csv" "$lib")
cmp "$work/b.csv" "$work/c.csv" && echo "the second run's CSV is the first's, byte for byte"
ratio() { echo "$1 $2" | awk '{printf "%.3f", $1 / $2}'; }
echo "                        wall s   CPU s"
echo "start-up (empty folder)  $startw    $startc"
echo "without --db             $plainw    $plainc"
echo "first run with --db      $firstw    $firstc   (wall $(ratio "$firstw" "$plainw")x, CPU $(ratio "$firstc" "$plainc")x without)"
echo "second run               $secondw    $secondc   (wall $(ratio "$secondw" "$firstw")x, CPU $(ratio "$secondc" "$firstc")x the first)"
echo "beyond start-up: first $(ratio "$(echo "$firstc $startc" | awk '{print $1 - $2}')" "$(echo "$plainc $startc" | awk '{print $1 - $2}')")x CPU without; second $(ratio "$(echo "$secondc $startc" | awk '{print $1 - $2}')" "$(echo "$firstc $startc" | awk '{print $1 - $2}')")x CPU the first"

# 10,000 track rows: the 100 rows copied into 100 libraries' worth of albums.
cols=$(sqlite3 "$work/db.sqlite" "SELECT group_concat(name, ',') FROM pragma_table_info('tracks') WHERE name NOT IN ('path','album')")
sqlite3 "$work/db.sqlite" "WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 99)
  INSERT INTO tracks(path, album, $cols) SELECT path || '#' || k, album || '#' || k, $cols FROM tracks, n;
  WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 99)
  INSERT INTO track_lines SELECT path || '#' || k, settings_key, json, report_line, record FROM track_lines, n;
  INSERT OR IGNORE INTO albums(album, settings_key, name, root, run)
  SELECT DISTINCT album, settings_key, album_name, root, run FROM tracks;"
sqlite3 "$work/db.sqlite" "PRAGMA wal_checkpoint(TRUNCATE);" >/dev/null
rows=$(sqlite3 "$work/db.sqlite" "SELECT count(*) FROM tracks")
size=$(stat -c %s "$work/db.sqlite")
s=$(now); albums=$(sqlite3 "$work/db.sqlite" "SELECT count(*) FROM album_summary"); e=$(now)
printf '.timer on\nSELECT count(*) FROM album_summary;\nSELECT name, album_dr FROM album_summary ORDER BY mean_dr LIMIT 20;\n' |
    sqlite3 "$work/db.sqlite" | grep "^Run Time" | sed "s/^/the album view inside sqlite3: /" || true
s2=$(now); sqlite3 "$work/db.sqlite" "SELECT name, album_dr FROM album_summary ORDER BY mean_dr LIMIT 20" >/dev/null; e2=$(now)
printf '%s track rows, %s albums: %.1f MB; the album view over every album %.0f ms (the 20 lowest DR %.0f ms), sqlite3 start-up included\n' \
    "$rows" "$albums" "$(echo "$size / 1000000" | bc -l)" "$(echo "($e - $s) * 1000" | bc -l)" "$(echo "($e2 - $s2) * 1000" | bc -l)"
