#!/usr/bin/env bash
# A real lossy round trip for `zeva-cli compare`: a track (the one given, or one rendered from a
# generated MIDI file through fluidsynth when it is there, else synthesised by sox) encoded to MP3
# and to Opus by ffmpeg, decoded back to WAVE, and compared with its source. The null residual of a
# decode should lie between -60 and -20 dB and the offset be what the decoder leaves (0 for ffmpeg,
# which trims the encoder's delay). Needs ffmpeg; not part of CI.
set -euo pipefail
cli=${ZEVA_CLI:-build/debug/src/cli/zeva-cli}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [[ $# -ge 1 ]]; then
    cp "$1" "$work/a.wav"
elif command -v fluidsynth >/dev/null && [[ -f /usr/share/sounds/sf2/TimGM6mb.sf2 ]]; then
    python3 - "$work/m.mid" <<'PY'
import struct, sys, random
random.seed(1)
def vlq(n):
    b = [n & 0x7f]; n >>= 7
    while n: b.append((n & 0x7f) | 0x80); n >>= 7
    return bytes(reversed(b))
ev, tpq = [(0, bytes([0xC0, 0])), (0, bytes([0xC1, 33]))], 480
for bar in range(16):
    chord = [[60, 64, 67], [57, 60, 64], [62, 65, 69], [55, 59, 62]][bar % 4]
    for beat in range(4):
        t = (bar * 4 + beat) * tpq
        for n in chord: ev += [(t, bytes([0x90, n, 60 + random.randint(0, 50)])), (t + tpq - 10, bytes([0x80, n, 0]))]
        ev += [(t, bytes([0x91, chord[0] - 24, 100])), (t + tpq // 2, bytes([0x81, chord[0] - 24, 0]))]
        ev += [(t, bytes([0x99, 36 if beat % 2 == 0 else 38, 110])), (t + 60, bytes([0x89, 36, 0]))]
ev.sort(key=lambda e: e[0])
data, last = b'', 0
for t, b in ev: data += vlq(t - last) + b; last = t
data += b'\x00\xff\x2f\x00'
open(sys.argv[1], 'wb').write(b'MThd' + struct.pack('>IHHH', 6, 0, 1, tpq) + b'MTrk' + struct.pack('>I', len(data)) + data)
PY
    fluidsynth -ni -F "$work/raw.wav" -r 44100 /usr/share/sounds/sf2/TimGM6mb.sf2 "$work/m.mid" >/dev/null 2>&1
    sox "$work/raw.wav" -b 16 "$work/a.wav" gain -n -1
else
    sox -n -r 44100 -b 16 -c 2 "$work/a.wav" synth 30 pluck C3 pluck E4 synth 30 pinknoise amod 0.5 40 gain -n -1
fi
status=0
for codec in "libmp3lame -b:a 128k mp3" "libmp3lame -b:a 320k mp3" "libopus -b:a 96k opus"; do
    set -- $codec
    ffmpeg -nostdin -loglevel error -y -i "$work/a.wav" -c:a "$1" "$2" "$3" "$work/b.$4"
    ffmpeg -nostdin -loglevel error -y -i "$work/b.$4" -ar 44100 -c:a pcm_s16le "$work/b.wav"
    line=$("$cli" compare "$work/a.wav" "$work/b.wav" --json - | head -1)
    residual=$(grep -o '"null_residual_db":[^,]*' <<<"$line" | cut -d: -f2)
    offset=$(grep -o '"offset_samples":[^,]*' <<<"$line" | cut -d: -f2)
    verdict=$(grep -o '"verdict":"[^"]*' <<<"$line" | cut -d'"' -f4)
    ok=$(python3 -c "print('ok' if -60 < float('$residual') < -20 else 'OUT OF RANGE')")
    printf '%-24s offset %s  residual %.1f dB  %s\n  %s\n' "$1 $3" "$offset" "$residual" "$ok" "$verdict"
    [[ $ok == ok ]] || status=1
done
exit $status
