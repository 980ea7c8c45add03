#!/usr/bin/env bash
# What --provenance costs the runner on a five-minute 16-bit stereo track, beside `sox FILE -n stats`
# on the same file, all in one run (the machine's speed varies: compare only figures of one run).
#
#   scripts/provenance-cost.sh [ZEVA_CLI] [ROUNDS]
#
# Prints the median wall time of each command and the extra time of --provenance (without and
# with --spectrum) as a multiple of sox's time.
set -euo pipefail

cli=${1:-build/app/src/cli/zeva-cli}
rounds=${2:-7}
[ -x "$cli" ] || { echo "no runner at $cli (build it, or name it)" >&2; exit 2; }
command -v sox >/dev/null || { echo "sox is not installed" >&2; exit 2; }

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
track="$dir/track.wav"
# Music-like: plucked strings over pink noise, breathing, with noise bursts that reach the top.
sox -n -r 44100 -c 2 -b 16 "$track" synth 300 pluck 110 pluck 165 pinknoise mix tremolo 3 60 gain -n -3

# Seconds of wall time of one command.
seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }

declare -A times
names=(sox plain provenance spectrum spectrum_provenance)
for ((r = 0; r < rounds; r++)); do
  times[sox]+="$(seconds sox "$track" -n stats) "
  times[plain]+="$(seconds "$cli" -q -j 1 "$track") "
  times[provenance]+="$(seconds "$cli" -q -j 1 --provenance "$track") "
  times[spectrum]+="$(seconds "$cli" -q -j 1 --spectrum "$track") "
  times[spectrum_provenance]+="$(seconds "$cli" -q -j 1 --spectrum --provenance "$track") "
  rm -f "$dir"/*_S.bmp
done

declare -A med
for n in "${names[@]}"; do
  med[$n]=$(tr ' ' '\n' <<<"${times[$n]}" | grep . | median)
  printf '%-22s %8.3f s\n' "$n" "${med[$n]}"
done
printf 'provenance without the spectrum: +%.3f s = %.2f x sox stats\n' \
  "$(echo "${med[provenance]} - ${med[plain]}" | bc -l)" \
  "$(echo "(${med[provenance]} - ${med[plain]}) / ${med[sox]}" | bc -l)"
printf 'provenance with the spectrum:    +%.3f s = %.2f x sox stats\n' \
  "$(echo "${med[spectrum_provenance]} - ${med[spectrum]}" | bc -l)" \
  "$(echo "(${med[spectrum_provenance]} - ${med[spectrum]}) / ${med[sox]}" | bc -l)"
