#!/usr/bin/env python3
"""The statistics of WAVE tracks, run after run: the wall time and the peak resident memory of one or
more builds of zeva-cli beside `sox FILE -n stats`, measured in the same run. The programs take turns
within each round, so that what else the machine is doing weighs on all of them alike.

    bench/track_memory.py [-n ROUNDS] NAME=ZEVA_CLI [NAME=ZEVA_CLI ...] TRACK.wav ...

One line per track and program: the median wall seconds (the fastest and slowest run), seconds per
minute of audio, the multiple of sox's time, the CPU seconds (user and system: what the machine's
other work weighs on least), the peak RSS in MiB and as a multiple of the track's data bytes (the
file less its 44-byte header, as sox writes it).
"""
import argparse
import os
import shutil
import statistics
import subprocess
import tempfile
import time


def measure(cmd):
    """Wall seconds, peak resident KiB and CPU seconds (user and system) of one run of cmd, as GNU
    time reads them (it runs the program from a process of its own size: a copy of this one would
    count in the peak)."""
    with tempfile.NamedTemporaryFile("r") as usage:
        start = time.perf_counter()
        subprocess.run(["/usr/bin/time", "-f", "%M %U %S", "-o", usage.name] + cmd, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        seconds = time.perf_counter() - start
        kib, user, system = usage.read().split()[-3:]
        return seconds, int(kib), float(user) + float(system)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("-n", type=int, default=3, help="rounds")
    parser.add_argument("names", nargs="+", help="NAME=ZEVA_CLI ..., then the tracks")
    args = parser.parse_args()
    tracks = [a for a in args.names if "=" not in a]
    programs = [("sox stats", lambda t: [shutil.which("sox"), t, "-n", "stats"])]
    for named in (a for a in args.names if "=" in a):
        name, path = named.split("=", 1)
        programs.append((f"zeva-cli {name}", lambda t, path=path: [os.path.abspath(path), "-q", "-j1", t]))
    for track in tracks:
        with open(track, "rb") as f:
            header = f.read(44)
        rate, frame = int.from_bytes(header[24:28], "little"), int.from_bytes(header[32:34], "little")
        data = os.path.getsize(track) - 44
        minutes = data / (rate * frame) / 60
        runs = {name: [] for name, _ in programs}
        for _ in range(args.n):
            for name, cmd in programs:
                runs[name].append(measure(cmd(track)))
        sox = statistics.median(r[0] for r in runs["sox stats"])
        for name, _ in programs:
            walls = [r[0] for r in runs[name]]
            s = statistics.median(walls)
            kib = statistics.median(r[1] for r in runs[name])
            cpu = statistics.median(r[2] for r in runs[name])
            print(f"{os.path.basename(track):10} {name:22} {s:7.3f} s ({min(walls):.3f}-{max(walls):.3f}) "
                  f"{s / minutes:7.4f} s/min {s / sox:5.2f}x sox  cpu {cpu:6.2f} s {kib / 1024:8.1f} MiB "
                  f"{kib * 1024 / data:5.2f}x data", flush=True)


if __name__ == "__main__":
    main()
