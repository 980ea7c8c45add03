#!/usr/bin/env python3
"""Compares zeva-cli's standard measures with ffmpeg's on a few generated tracks.

Integrated loudness and loudness range against `ffmpeg -af ebur128=peak=true`, the DR of each
channel against `ffmpeg -af drmeter`. ffmpeg 5.1 differs from the DR formula in three ways, and a
track shows DIFFERENT here when one of them applies (the line says which it can be):
1. ties at the top peak: where several blocks share the top peak level, ZEVA takes that level as
   the second-highest peak and ffmpeg 5.1 the next lower level (or prints nan when there is none);
2. shared RMS levels: ffmpeg 5.1 keeps block levels in 10^-4 steps of full scale and, where several
   blocks share a level, counts the level once;
3. the denominator: ffmpeg 5.1 sums the ceil(0.2 B) loudest of the B blocks and divides by 0.2 B;
   ZEVA divides the sum of the N = max(1, floor(0.2 B)) loudest by N, as the formula does. Unless B
   is a multiple of 5, ffmpeg reads lower: by 6.99 dB with one block, 3.98 with two, 2.22 with
   three, a tenth or two of a dB on tracks of a few minutes.
Usage: scripts/compare-measures.py [ZEVA_CLI [TRACK.wav...]] (default: build/app/src/cli/zeva-cli and
tracks it writes into a temporary folder)."""
import json, math, os, random, re, struct, subprocess, sys, tempfile

def write_wav(path, rate, bits, channels, frames):
    data = bytearray()
    full = 2 ** (bits - 1) - 1
    for frame in frames:
        for v in frame[:channels]:
            data += int(max(-full - 1, min(full, round(v * full)))).to_bytes(bits // 8, "little", signed=True)
    fmt = struct.pack("<HHIIHH", 1, channels, rate, rate * channels * bits // 8, channels * bits // 8, bits)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt " + struct.pack("<I", 16) + fmt)
        f.write(b"data" + struct.pack("<I", len(data)) + data)

def music(rate, seconds, level, clip=False):
    rnd = random.Random(7)
    out = []
    env = 0.0
    for i in range(int(rate * seconds)):
        t = i / rate
        env = 0.3 + 0.7 * abs(math.sin(0.35 * t))  # loud and quiet passages
        l = level * env * (0.5 * math.sin(2 * math.pi * 220 * t) + 0.3 * math.sin(2 * math.pi * 1330 * t) + 0.2 * rnd.uniform(-1, 1))
        r = level * env * (0.5 * math.sin(2 * math.pi * 330 * t) + 0.3 * math.sin(2 * math.pi * 990 * t) + 0.2 * rnd.uniform(-1, 1))
        if clip:
            l, r = max(-1, min(1, 1.6 * l)), max(-1, min(1, 1.6 * r))
        out.append((l, r))
    return out

def ffmpeg(path):
    e = subprocess.run(["ffmpeg", "-nostdin", "-hide_banner", "-i", path, "-af", "ebur128=peak=true", "-f", "null", "-"],
                       capture_output=True, text=True).stderr
    integrated = float(re.findall(r"I:\s+(-?[\d.]+) LUFS", e)[-1])
    lra = float(re.findall(r"LRA:\s+(-?[\d.]+) LU", e)[-1])
    d = subprocess.run(["ffmpeg", "-nostdin", "-hide_banner", "-i", path, "-af", "drmeter", "-f", "null", "-"],
                       capture_output=True, text=True).stderr
    dr = [float(x) for x in re.findall(r"Channel \d+: DR: (\S+)", d)]  # "nan" when it finds no second peak
    return integrated, lra, dr

def denominator_shift(blocks):
    """What ffmpeg 5.1's denominator takes off the DR when the loudest blocks are equally loud (dB)."""
    return 10 * math.log10(math.ceil(0.2 * blocks) / (0.2 * blocks)) if blocks else 0.0

def main():
    cli = sys.argv[1] if len(sys.argv) > 1 else "build/app/src/cli/zeva-cli"
    tracks = sys.argv[2:]
    folder = tempfile.mkdtemp()
    if not tracks:
        specs = [("music.wav", 44100, 16, 2, music(44100, 40, 0.7)),
                 ("clipped.wav", 44100, 16, 2, music(44100, 30, 0.9, clip=True)),
                 ("mono.wav", 44100, 16, 1, music(44100, 30, 0.5)),
                 ("hires.wav", 96000, 24, 2, music(96000, 20, 0.6))]
        for name, rate, bits, ch, frames in specs:
            write_wav(os.path.join(folder, name), rate, bits, ch, frames)
            tracks.append(os.path.join(folder, name))
    failed = False
    for t in tracks:
        out = subprocess.run([cli, "--measures", "--json", "-", t], capture_output=True, text=True).stdout
        z = json.loads(out.splitlines()[0])
        integrated, lra, dr = ffmpeg(t)
        mono = z["channels"] == 1
        drs = [z["dr_sx"]] if mono else [z["dr_sx"], z["dr_dx"]]
        drs = [math.nan if v is None else v for v in drs]  # null: no DR (silence, shorter than a block)
        blocks = math.ceil(z["frames"] / (3 * z["rate"]))
        shift = denominator_shift(blocks)
        loudness_ok = abs(z["lufs"] - integrated) <= 0.1 and abs(z["lu"] - lra) <= 0.2
        dr_ok = len(dr) == len(drs) and all(abs(a - b) <= 0.05 for a, b in zip(drs, dr))
        # With the third difference taken off: what ffmpeg would read were it to divide by N.
        dr_ok_but_denominator = len(dr) == len(drs) and all(abs(a - shift - b) <= 0.05 for a, b in zip(drs, dr))
        ok = loudness_ok and dr_ok
        failed |= not ok
        why = ""
        if loudness_ok and not dr_ok:
            why = f" ({blocks} blocks: " + ("the denominator, " if blocks % 5 else "") + \
                  ("which accounts for it)" if dr_ok_but_denominator else "ties or shared levels)")
        print(f"{os.path.basename(t):14} I {z['lufs']:7.2f} vs {integrated:7.2f}  LRA {z['lu']:5.2f} vs {lra:5.2f}  "
              f"DR {', '.join(f'{a:.2f}' for a in drs)} vs {', '.join(f'{b:.2f}' for b in dr)}  "
              f"{'ok' if ok else 'DIFFERENT'}{why}")
    sys.exit(1 if failed else 0)

main()
