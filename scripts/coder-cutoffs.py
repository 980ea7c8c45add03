#!/usr/bin/env python3
"""Measures where each lossy coder setting's low-pass wall reads at one sample rate: every source is
brought to the rate (sox, very high quality), sent through each setting of ffmpeg's coders and decoded
back to 16-bit WAVE at the same rate, and zeva-cli --provenance reads the cut-off of the decode. Prints,
per setting, how many decodes had a wall and the lowest and highest cut-off: the rows of the table the
provenance uses to name a coder.

    scripts/coder-cutoffs.py SOURCE.wav ... --rate 48000 [--only aac] [--each] [--cli ...] [-j 2]

The sources should hold music up to the top of the band (the corpus's genuine tracks do).
Needs sox and ffmpeg with libmp3lame, libvorbis and libopus.
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from importlib import import_module  # noqa: E402

ENCODES = import_module("provenance-corpus").ENCODES


def run(cmd):
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def ffmpeg(args):
    run(["nice", "-n", "10", "ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"] + args)


def round_trip(job):
    src, name, codec, ext, rate, tmp = job
    stem = os.path.join(tmp, f"{os.path.basename(src)[:-4]}_{name}")
    ffmpeg(["-i", src] + codec + ["-ar", str(rate), stem + "." + ext])
    ffmpeg(["-i", stem + "." + ext, "-ar", str(rate), "-c:a", "pcm_s16le", stem + ".wav"])
    os.remove(stem + "." + ext)
    return name, stem + ".wav"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("sources", nargs="+")
    ap.add_argument("--rate", type=int, required=True)
    ap.add_argument("--cli", default="build/release/src/cli/zeva-cli")
    ap.add_argument("-j", type=int, default=2)
    ap.add_argument("--only", default="", help="settings whose name starts with this (mp3, aac_1, ...)")
    ap.add_argument("--each", action="store_true", help="print every decode's cut-off too")
    a = ap.parse_args()
    tmp = tempfile.mkdtemp(prefix="coder-cutoffs-")
    try:
        sources = []
        for i, s in enumerate(a.sources):
            dst = os.path.join(tmp, f"src{i:02d}.wav")
            run(["sox", s, "-b", "24", dst, "rate", "-v", str(a.rate)])
            sources.append(dst)
        encodes = [x for x in ENCODES if x[0].startswith(a.only)]
        jobs = [(s, n, c, e, a.rate, tmp) for s in sources for n, c, e in encodes]
        with ThreadPoolExecutor(a.j) as pool:
            decodes = list(pool.map(round_trip, jobs))
        r = subprocess.run([a.cli, "--provenance", "-j", str(a.j), "--json", "-", "--"] + [d for _, d in decodes],
                           capture_output=True, text=True)
        cutoff = {}
        for line in r.stdout.splitlines():
            obj = json.loads(line)
            if "file" in obj:
                walls = [f.get("cutoff_hz") for f in obj["provenance"]["findings"]
                         if f["kind"] == "lossy_source" and f.get("cutoff_hz")]
                cutoff[obj["file"]] = walls[0] if walls else None
        print(f"{'setting':12} walls  lowest  highest   ({len(sources)} sources at {a.rate} Hz)")
        for name, _, _ in encodes:
            got = [cutoff.get(d) for n, d in decodes if n == name]
            if a.each:
                print(f"{name:12} " + " ".join(f"{c:.0f}" if c else "-" for c in got))
            walls = [c for c in got if c]
            span = f"{min(walls):7.0f}  {max(walls):7.0f}" if walls else "      -        -"
            print(f"{name:12} {len(walls):2}/{len(got):<2} {span}")
    finally:
        shutil.rmtree(tmp)


if __name__ == "__main__":
    main()
