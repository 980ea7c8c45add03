#!/usr/bin/env python3
"""Compares zeva-cli's standard measures with ffmpeg's on a few generated tracks.

Integrated loudness and loudness range against `ffmpeg -af ebur128=peak=true`, the DR of each
channel against `ffmpeg -af drmeter`. Where several blocks share the top peak level, ZEVA takes that
level as the second-highest peak and ffmpeg 5.1 the next lower level (or prints nan when there is
none); where several blocks share an RMS level, ffmpeg 5.1 counts the level once. Such tracks show
DIFFERENT here for that reason. Usage: scripts/compare-measures.py [ZEVA_CLI [TRACK.wav...]]
(default: build/release/zeva-cli and tracks it writes into a temporary folder)."""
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

def main():
    cli = sys.argv[1] if len(sys.argv) > 1 else "build/release/zeva-cli"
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
        ok = len(dr) == len(drs) and abs(z["lufs"] - integrated) <= 0.1 and abs(z["lu"] - lra) <= 0.2 and \
            all(abs(a - b) <= 0.05 for a, b in zip(drs, dr))
        failed |= not ok
        print(f"{os.path.basename(t):14} I {z['lufs']:7.2f} vs {integrated:7.2f}  LRA {z['lu']:5.2f} vs {lra:5.2f}  "
              f"DR {', '.join(f'{a:.2f}' for a in drs)} vs {', '.join(f'{b:.2f}' for b in dr)}  {'ok' if ok else 'DIFFERENT'}")
    sys.exit(1 if failed else 0)

main()
