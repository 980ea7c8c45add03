#!/usr/bin/env python3
"""Builds a labelled corpus of short tracks for judging the provenance findings.

    scripts/provenance-corpus.py OUT_DIR [--seconds 10] [--sources 8] [--seed 1]
                                 [--rate 44100|48000] [--soundfont SF2] [--loud]

Genuine full-band sources are fluidsynth renders of small MIDI pieces written here (General MIDI,
TimGM6mb soundfont) mixed with sox-synthesised percussion whose noise reaches the top of the band,
and sox textures; each is checked to hold content above 20 kHz. From them come the hard genuine
cases (tape roll-off with hiss, a 32 kHz master resampled to 44.1 kHz, FM-style band limit with a
19 kHz pilot, quiet music with little treble), lossy round trips through ffmpeg (MP3 CBR and VBR,
AAC, Vorbis, Opus, decoded back to 16-bit WAVE), upsampled copies, padded-bit copies and mono
copies. --rate 48000 makes the sources and every decode at 48 kHz; --loud masters the sources the
way loud records are (compressed, peaks at -0.1 dBFS), so that decodes overshoot and clip as they
do in real libraries. OUT_DIR/labels.csv lists every track with its labels:

    file,group,kind,lossy,upsampled,padded,mono,detail

Runs under nice -n 10; needs fluidsynth, sox and ffmpeg.
"""

import argparse
import os
import random
import struct
import subprocess
import sys
import wave

SOUNDFONT_CANDIDATES = ["/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/default-GM.sf2"]
# Set from the command line: the sampling rate of the sources and of every decode, the soundfont,
# and whether the sources are mastered loud (compressed, peaks at -0.1 dBFS) instead of at -1 dBFS.
RATE = 44100
SOUNDFONT = None
LOUD = False


def master():
    """The sox effects that set a source's final level."""
    if LOUD:
        return ["compand", "0.002,0.08", "6:-40,-40,-20,-8,0,-3", "0", "-90", "0.004", "gain", "-n", "-0.1"]
    return ["gain", "-n", "-1"]


def run(cmd):
    subprocess.run(["nice", "-n", "10"] + cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def vlq(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.append(0x80 | (n & 0x7F))
        n >>= 7
    return bytes(reversed(out))


def write_midi(path, events, tpq=480, tempo_us=500000):
    """events: (tick, bytes) pairs; written as one type-0 track."""
    body = bytearray(b"\x00\xff\x51\x03" + tempo_us.to_bytes(3, "big"))
    last = 0
    for tick, data in sorted(events, key=lambda e: (e[0], e[1][0] & 0xF0 == 0x90)):
        body += vlq(tick - last) + data
        last = tick
    body += b"\x00\xff\x2f\x00"
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, tpq))
        f.write(b"MTrk" + struct.pack(">I", len(body)) + body)


def piece(rng, seconds, quiet=False):
    """A small piece: chords, a bass line, a melody and (unless quiet) GM drums."""
    tpq, tempo_us = 480, rng.choice([400000, 500000, 600000])
    beats = int(seconds * 1e6 / tempo_us) + 1
    ev = []
    programs = rng.sample([0, 4, 6, 11, 19, 24, 25, 40, 48, 56, 61, 65, 73, 80, 88], 3)
    if quiet:
        programs = [0, 48, 73]
    for ch, prog in enumerate(programs):
        ev.append((0, bytes([0xC0 | ch, prog])))
        ev.append((0, bytes([0xB0 | ch, 7, 70 if quiet else 110])))
    root = rng.choice([45, 48, 50, 52, 55])
    scale = [0, 2, 4, 5, 7, 9, 11, 12]
    vel = 35 if quiet else 100
    for bar in range(beats // 4 + 1):
        t0 = bar * 4 * tpq
        chord_root = root + rng.choice([0, 5, 7, 9])
        for n in (0, 4, 7, 12):
            ev.append((t0, bytes([0x91, chord_root + 12 + n, vel - 10])))
            ev.append((t0 + 4 * tpq - 10, bytes([0x81, chord_root + 12 + n, 0])))
        for b in range(4):
            ev.append((t0 + b * tpq, bytes([0x90, chord_root - 12 + (7 if b % 2 else 0), vel])))
            ev.append((t0 + b * tpq + tpq - 20, bytes([0x80, chord_root - 12 + (7 if b % 2 else 0), 0])))
        for s in range(8):
            if rng.random() < 0.75:
                note = root + 24 + rng.choice(scale)
                ev.append((t0 + s * tpq // 2, bytes([0x92, note, vel])))
                ev.append((t0 + s * tpq // 2 + tpq // 2 - 10, bytes([0x82, note, 0])))
        if not quiet:
            for s in range(8):
                t = t0 + s * tpq // 2
                for drum, on in ((42, True), (36, s % 4 == 0), (38, s % 4 == 2), (49, s == 0 and bar % 2 == 0),
                                 (51, s % 2 == 1), (54, rng.random() < 0.3)):
                    if on:
                        ev.append((t, bytes([0x99, drum, 110])))
                        ev.append((t + tpq // 4, bytes([0x89, drum, 0])))
    return ev, tpq, tempo_us


def treble_db(path):
    """RMS level in dBFS of what lies above 20.5 kHz."""
    r = subprocess.run(["sox", path, "-n", "sinc", "20500", "stats"], capture_output=True, text=True)
    for line in r.stderr.splitlines():
        if line.startswith("RMS lev dB"):
            v = line.split()[3]
            return float(v) if v not in ("-inf", "inf") else -999.0
    return -999.0


def hats(path, seconds, rng, rate=None):
    rate = rate or RATE
    """Hi-hat-like noise bursts, white up to the top of the band, at one of a few levels."""
    level = rng.choice([-14, -22, -30])
    period = rng.choice([0.125, 0.25, 0.1875])
    n = int(seconds / period) + 1
    run(["sox", "-n", "-r", str(rate), "-c", "2", "-b", "16", path, "synth", "0.06", "whitenoise", "highpass", "6000",
         "fade", "q", "0", "0.06", "0.055", "pad", "0", f"{period - 0.06:.4f}", "repeat", str(n), "trim", "0",
         str(seconds), "gain", "-n", str(level)])


def genuine_sources(out, n, seconds, rng):
    sf = SOUNDFONT
    tmp = os.path.join(out, "tmp")
    os.makedirs(tmp, exist_ok=True)
    sources = []
    for i in range(n):
        name = os.path.join(tmp, f"src{i:02d}.wav")
        if i % 3 != 2 and sf:
            ev, tpq, tempo = piece(rng, seconds)
            mid = os.path.join(tmp, f"p{i}.mid")
            write_midi(mid, ev, tpq, tempo)
            render = os.path.join(tmp, f"r{i}.wav")
            run(["fluidsynth", "-ni", "-g", "0.7", "-r", str(RATE), "-F", render, "-T", "wav", "-O", "s16", sf, mid])
            hat = os.path.join(tmp, f"h{i}.wav")
            hats(hat, seconds, rng)
            run(["sox", "-m", render, hat, "-b", "16", name, "trim", "0", str(seconds)] + master())
        else:
            # A texture: plucked strings, a noise bed and shakers, all reaching above 20 kHz.
            f = rng.choice([110, 147, 196, 220])
            run(["sox", "-n", "-r", str(RATE), "-c", "2", "-b", "16", name, "synth", str(seconds), "pluck", str(f),
                 "pluck", str(f * 1.5), "pinknoise", "mix", "tremolo", "3", "60", "gain", "-n", "-3"])
            hat = os.path.join(tmp, f"h{i}.wav")
            hats(hat, seconds, rng)
            mixed = os.path.join(tmp, f"m{i}.wav")
            run(["sox", "-m", name, hat, "-b", "16", mixed] + master())
            os.replace(mixed, name)
        level = treble_db(name)
        if level < -85:
            print(f"warning: {name} has little above 20 kHz ({level:.1f} dBFS)", file=sys.stderr)
        sources.append(name)
    return sources


class Labels:
    def __init__(self, out):
        self.out = out
        self.rows = []

    def add(self, path, group, kind, lossy=0, upsampled=0, padded=0, mono=0, detail=""):
        self.rows.append((os.path.basename(path), group, kind, lossy, upsampled, padded, mono, detail))

    def write(self):
        with open(os.path.join(self.out, "labels.csv"), "w") as f:
            f.write("file,group,kind,lossy,upsampled,padded,mono,detail\n")
            for r in self.rows:
                f.write(",".join(str(x) for x in r) + "\n")


ENCODES = [
    ("mp3_cbr96", ["-c:a", "libmp3lame", "-b:a", "96k"], "mp3"),
    ("mp3_cbr128", ["-c:a", "libmp3lame", "-b:a", "128k"], "mp3"),
    ("mp3_cbr160", ["-c:a", "libmp3lame", "-b:a", "160k"], "mp3"),
    ("mp3_cbr192", ["-c:a", "libmp3lame", "-b:a", "192k"], "mp3"),
    ("mp3_cbr224", ["-c:a", "libmp3lame", "-b:a", "224k"], "mp3"),
    ("mp3_cbr256", ["-c:a", "libmp3lame", "-b:a", "256k"], "mp3"),
    ("mp3_cbr320", ["-c:a", "libmp3lame", "-b:a", "320k"], "mp3"),
    ("mp3_v0", ["-c:a", "libmp3lame", "-q:a", "0"], "mp3"),
    ("mp3_v2", ["-c:a", "libmp3lame", "-q:a", "2"], "mp3"),
    ("aac_96", ["-c:a", "aac", "-b:a", "96k"], "m4a"),
    ("aac_128", ["-c:a", "aac", "-b:a", "128k"], "m4a"),
    ("aac_160", ["-c:a", "aac", "-b:a", "160k"], "m4a"),
    ("aac_192", ["-c:a", "aac", "-b:a", "192k"], "m4a"),
    ("aac_256", ["-c:a", "aac", "-b:a", "256k"], "m4a"),
    ("vorbis_q2", ["-c:a", "libvorbis", "-q:a", "2"], "ogg"),
    ("vorbis_q4", ["-c:a", "libvorbis", "-q:a", "4"], "ogg"),
    ("vorbis_q6", ["-c:a", "libvorbis", "-q:a", "6"], "ogg"),
    ("opus_64", ["-c:a", "libopus", "-b:a", "64k"], "opus"),
    ("opus_96", ["-c:a", "libopus", "-b:a", "96k"], "opus"),
    ("opus_128", ["-c:a", "libopus", "-b:a", "128k"], "opus"),
    ("opus_160", ["-c:a", "libopus", "-b:a", "160k"], "opus"),
]


def ffmpeg(args):
    run(["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"] + args)


def lossy(out, sources, labels):
    for i, src in enumerate(sources):
        for name, codec, ext in ENCODES:
            enc = os.path.join(out, "tmp", f"s{i:02d}_{name}.{ext}")
            dst = os.path.join(out, f"lossy_s{i:02d}_{name}.wav")
            ffmpeg(["-i", src] + codec + [enc])
            ffmpeg(["-i", enc, "-ar", str(RATE), "-c:a", "pcm_s16le", dst])
            os.remove(enc)
            labels.add(dst, "lossy_" + name.split("_")[0], name, lossy=1, detail=name)


def hard_genuine(out, sources, labels, rng, seconds):
    tmp = os.path.join(out, "tmp")
    for i, src in enumerate(sources):
        stem = f"s{i:02d}"
        # Old tape: a gentle two-pole roll-off, hiss well above the 16-bit floor, dithered.
        dst = os.path.join(out, f"hard_tape_{stem}.wav")
        hiss = os.path.join(tmp, "hiss.wav")
        run(["sox", "-n", "-r", str(RATE), "-c", "2", "-b", "16", hiss, "synth", str(seconds), "whitenoise",
             "lowpass", "12000", "gain", "-n", str(rng.choice([-58, -64, -70]))])
        rolled = os.path.join(tmp, "rolled.wav")
        run(["sox", src, "-b", "16", rolled, "lowpass", "-2", str(rng.choice([6000, 8000, 10000])), "gain", "-3"])
        run(["sox", "-m", rolled, hiss, "-b", "16", dst])
        labels.add(dst, "hard_tape", "tape")
        # A 32 kHz master resampled to 44.1 kHz: sox with dither, or ffmpeg rounding to 16 bits.
        dst = os.path.join(out, f"hard_32k_{stem}.wav")
        m32 = os.path.join(tmp, "m32.wav")
        run(["sox", src, "-b", "16", m32, "rate", "-v", "32000"])
        if i % 2 == 0:
            run(["sox", m32, "-b", "16", dst, "rate", "-v", str(RATE)])
        else:
            ffmpeg(["-i", m32, "-ar", str(RATE), "-c:a", "pcm_s16le", dst])
        labels.add(dst, "hard_32k", "resampled32k")
        # FM-style: band-limited at 15 kHz, noise, a 19 kHz pilot tone.
        dst = os.path.join(out, f"hard_pilot_{stem}.wav")
        band = os.path.join(tmp, "band.wav")
        run(["sox", src, "-b", "16", band, "sinc", "-15000", "gain", "-3"])
        pilot = os.path.join(tmp, "pilot.wav")
        run(["sox", "-n", "-r", str(RATE), "-c", "2", "-b", "16", pilot, "synth", str(seconds), "sine", "19000",
             "gain", "-30"])
        noise = os.path.join(tmp, "noise.wav")
        run(["sox", "-n", "-r", str(RATE), "-c", "2", "-b", "16", noise, "synth", str(seconds), "pinknoise",
             "gain", "-n", "-62"])
        run(["sox", "-m", band, pilot, noise, "-b", "16", dst])
        labels.add(dst, "hard_pilot", "pilot19k")
        # Quiet music with little treble: a soft render without percussion, dithered to 16 bits.
        if i < 4:
            sf = SOUNDFONT
            ev, tpq, tempo = piece(rng, seconds, quiet=True)
            mid = os.path.join(tmp, f"q{i}.mid")
            write_midi(mid, ev, tpq, tempo)
            render = os.path.join(tmp, f"q{i}.wav")
            run(["fluidsynth", "-ni", "-g", "0.3", "-r", str(RATE), "-F", render, "-T", "wav", "-O", "float", sf, mid])
            dst = os.path.join(out, f"hard_quiet_{stem}.wav")
            run(["sox", render, "-b", "16", dst, "trim", "0", str(seconds), "gain", "-n", "-24"])
            labels.add(dst, "hard_quiet", "quiet")


def write_wave(path, rate, bits, frames):
    """frames: list of (left, right) integers in the given bit depth."""
    width = bits // 8
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(width)
        w.setframerate(rate)
        data = bytearray()
        for left, right in frames:
            data += (left & ((1 << bits) - 1)).to_bytes(width, "little")
            data += (right & ((1 << bits) - 1)).to_bytes(width, "little")
        w.writeframes(bytes(data))


def read16(path):
    with wave.open(path, "rb") as w:
        raw = w.readframes(w.getnframes())
        ch = w.getnchannels()
    vals = struct.unpack("<%dh" % (len(raw) // 2), raw)
    if ch == 1:
        return [(v, v) for v in vals]
    return list(zip(vals[0::2], vals[1::2]))


def formats(out, sources, labels, seconds, rng):
    tmp = os.path.join(out, "tmp")
    for i, src in enumerate(sources[:6]):
        stem = f"s{i:02d}"
        for rate in (88200, 96000):
            for bits in (16, 24):
                dst = os.path.join(out, f"up_{stem}_{rate}_{bits}.wav")
                run(["sox", src, "-b", str(bits), dst, "rate", "-v", str(rate)])
                labels.add(dst, "upsampled", f"up{rate}", upsampled=1, padded=0, detail=f"{bits}bit")
        # Genuine high-rate tracks: the source's music plus noise and shakers that reach 40 kHz.
        for rate in (96000,):
            dst = os.path.join(out, f"hires_{stem}_{rate}.wav")
            up = os.path.join(tmp, "up.wav")
            run(["sox", src, "-b", "24", up, "rate", "-v", str(rate)])
            hat = os.path.join(tmp, "hat96.wav")
            hats(hat, seconds, rng, rate)
            # sox's noise generator stops near 24 kHz at this rate: the air above comes from ffmpeg.
            air = os.path.join(tmp, "air.wav")
            ffmpeg(["-f", "lavfi", "-i", f"anoisesrc=r={rate}:a=0.01:c=white:d={seconds}", "-af",
                    "highpass=f=15000", "-ac", "2", "-c:a", "pcm_s24le", air])
            run(["sox", "-m", up, hat, air, "-b", "24", dst])
            labels.add(dst, "hires", "genuine96k")
        # 16-bit audio in a 24-bit file (zero low byte), and with a constant low byte.
        dst = os.path.join(out, f"pad_{stem}_zero.wav")
        run(["sox", src, "-b", "24", "--no-dither", dst])
        labels.add(dst, "padded", "pad_zero", padded=1, detail="16")
        frames = read16(src)
        dst = os.path.join(out, f"pad_{stem}_const.wav")
        write_wave(dst, RATE, 24, [((l << 8) | 0x5A, (r << 8) | 0x5A) for l, r in frames])
        labels.add(dst, "padded", "pad_const", padded=1, detail="16")
        dst = os.path.join(out, f"pad_{stem}_12in16.wav")
        write_wave(dst, RATE, 16, [((l >> 4) << 4, (r >> 4) << 4) for l, r in frames])
        labels.add(dst, "padded", "pad_12in16", padded=1, detail="12")
        # A genuine 24-bit track: the source at higher level with 24-bit dither.
        dst = os.path.join(out, f"genuine24_{stem}.wav")
        run(["sox", src, "-b", "24", dst, "gain", "-0.5"])
        labels.add(dst, "genuine24", "genuine24")
        # Mono in two channels, the same and inverted; and a near-mono genuine track.
        dst = os.path.join(out, f"mono_{stem}_same.wav")
        run(["sox", src, dst, "remix", "1", "1"])
        labels.add(dst, "mono", "mono_same", mono=1)
        dst = os.path.join(out, f"mono_{stem}_inverted.wav")
        # -(-32768) does not fit in 16 bits: that value becomes -32767 first.
        write_wave(dst, RATE, 16, [(max(l, -32767), -max(l, -32767)) for l, _ in frames])
        labels.add(dst, "mono", "mono_inverted", mono=1)
        dst = os.path.join(out, f"nearmono_{stem}.wav")
        run(["sox", src, dst, "remix", "1", "1v0.999"])
        labels.add(dst, "genuine_full", "nearmono")


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("out")
    ap.add_argument("--seconds", type=float, default=10)
    ap.add_argument("--sources", type=int, default=8)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--rate", type=int, default=44100, choices=[44100, 48000])
    ap.add_argument("--soundfont", help="a General MIDI soundfont (default: TimGM6mb)")
    ap.add_argument("--loud", action="store_true", help="master the sources loud, peaks at -0.1 dBFS")
    a = ap.parse_args()
    global RATE, SOUNDFONT, LOUD
    RATE, LOUD = a.rate, a.loud
    SOUNDFONT = a.soundfont or next((s for s in SOUNDFONT_CANDIDATES if os.path.exists(s)), None)
    os.makedirs(a.out, exist_ok=True)
    rng = random.Random(a.seed)
    labels = Labels(a.out)
    sources = genuine_sources(a.out, a.sources, a.seconds, rng)
    for i, src in enumerate(sources):
        dst = os.path.join(a.out, f"genuine_s{i:02d}.wav")
        os.replace(src, dst)
        sources[i] = dst
        labels.add(dst, "genuine_full", "source", detail=f"{treble_db(dst):.1f}dB>20k")
    hard_genuine(a.out, sources, labels, rng, a.seconds)
    formats(a.out, sources, labels, a.seconds, rng)
    lossy(a.out, sources, labels)
    labels.write()
    subprocess.run(["rm", "-rf", os.path.join(a.out, "tmp")])
    print(f"{len(labels.rows)} tracks in {a.out}")


if __name__ == "__main__":
    main()
