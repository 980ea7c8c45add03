#!/usr/bin/env python3
"""Runs zeva-cli --provenance over a corpus made by provenance-corpus.py and prints how its
findings match the labels: a confusion table per group and the recall and false-alarm figures.

    scripts/provenance-eval.py CORPUS_DIR [--cli build/app/src/cli/zeva-cli] [-j 2]

A finding counts as asserted when its confidence is at least 0.5 and the verdict is "suspect".
"""

import argparse
import csv
import json
import os
import subprocess
import sys
from collections import defaultdict

KINDS = ("lossy_source", "upsampled", "padded_bits", "mono_as_stereo")


def find_cli(given):
    if given:
        return given
    here = os.path.dirname(os.path.abspath(__file__))
    for preset in ("release", "debug"):
        path = os.path.join(here, "..", "build", preset, "zeva-cli")
        if os.path.exists(path):
            return path
    sys.exit("zeva-cli not found: build it or pass --cli")


def analyse(cli, corpus, files, jobs):
    paths = [os.path.join(corpus, f) for f in files]
    r = subprocess.run(["nice", "-n", "19", cli, "--provenance", "-j", str(jobs), "--json", "-", "--"] + paths,
                       capture_output=True, text=True)
    results = {}
    for line in r.stdout.splitlines():
        try:
            obj = json.loads(line)
        except json.JSONDecodeError:
            continue
        if "file" in obj:
            results[os.path.basename(obj["file"])] = obj.get("provenance")
    return results


def asserted(prov):
    out = set()
    if not prov or prov.get("verdict") != "suspect":
        return out
    for f in prov.get("findings", []):
        if f.get("confidence", 0) >= 0.5:
            out.add(f["kind"])
    return out


def group_of(row):
    if row["group"].startswith("lossy_"):
        return "lossy " + row["kind"]
    return row["group"] + (" " + row["kind"] if row["group"] in ("upsampled", "padded", "mono") else "")


def rate(hits, total):
    return f"{hits}/{total} = {hits / total:.3f}" if total else "-"


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("corpus")
    ap.add_argument("--cli")
    ap.add_argument("-j", type=int, default=2)
    a = ap.parse_args()
    with open(os.path.join(a.corpus, "labels.csv")) as f:
        rows = list(csv.DictReader(f))
    results = analyse(find_cli(a.cli), a.corpus, [r["file"] for r in rows], a.j)

    table = defaultdict(lambda: defaultdict(int))
    for r in rows:
        prov = results.get(r["file"])
        g = group_of(r)
        table[g]["n"] += 1
        table[g][prov["verdict"] if prov else "error"] += 1
        for k in asserted(prov):
            table[g][k] += 1
    cols = ("n", "genuine", "uncertain", "suspect", "error") + KINDS
    print(f"{'group':28s}" + "".join(f"{c:>15s}" for c in cols))
    for g in sorted(table):
        print(f"{g:28s}" + "".join(f"{table[g][c]:>15d}" for c in cols))

    def recall(pred):
        sel = [r for r in rows if pred(r)]
        hits = sum("lossy_source" in asserted(results.get(r["file"])) for r in sel)
        return rate(hits, len(sel))

    def kbps(r):
        d = r["detail"]
        return int(d.split("cbr")[1]) if "cbr" in d else None

    print("\nlossy_source recall")
    print("  MP3 CBR <= 256 kbps and V2:", recall(lambda r: r["lossy"] == "1" and r["kind"].startswith("mp3")
                                                  and (r["kind"] == "mp3_v2" or (kbps(r) or 999) <= 256)))
    print("  MP3 V0:                    ", recall(lambda r: r["kind"] == "mp3_v0"))
    print("  MP3 320 kbps:              ", recall(lambda r: r["kind"] == "mp3_cbr320"))
    print("  AAC <= 192 kbps:           ", recall(lambda r: r["kind"] in ("aac_96", "aac_128", "aac_160", "aac_192")))
    print("  AAC 256 kbps:              ", recall(lambda r: r["kind"] == "aac_256"))
    print("  Vorbis (all):              ", recall(lambda r: r["kind"].startswith("vorbis")))
    for q in ("vorbis_q2", "vorbis_q4", "vorbis_q6"):
        print(f"    {q}:               ", recall(lambda r, q=q: r["kind"] == q))
    print("  Opus (all):                ", recall(lambda r: r["kind"].startswith("opus")))

    def false_alarms(groups):
        sel = [r for r in rows if r["group"] in groups and r["lossy"] == "0"]
        hits = sum("lossy_source" in asserted(results.get(r["file"])) for r in sel)
        return rate(hits, len(sel))

    print("\nlossy_source false alarms")
    print("  full-band genuine:         ", false_alarms(("genuine_full", "genuine24", "hires")))
    print("  hard genuine:              ", false_alarms(("hard_tape", "hard_32k", "hard_pilot", "hard_quiet")))
    for g in ("hard_tape", "hard_32k", "hard_pilot", "hard_quiet"):
        print(f"    {g:24s}", false_alarms((g,)))

    print("\nexact findings (wrong = labelled but not asserted, or asserted but not labelled)")
    for kind, label in (("upsampled", "upsampled"), ("padded_bits", "padded"), ("mono_as_stereo", "mono")):
        wrong = [r["file"] for r in rows if (r[label] == "1") != (kind in asserted(results.get(r["file"])))]
        print(f"  {kind:16s} {len(rows) - len(wrong)}/{len(rows)} right" + (f"; wrong: {' '.join(wrong[:8])}" if wrong else ""))
    pad_bits = [r for r in rows if r["padded"] == "1"]
    bad_bits = [r["file"] for r in pad_bits
                if (results.get(r["file"]) or {}).get("effective_bits") != int(r["detail"])]
    print(f"  effective_bits   {len(pad_bits) - len(bad_bits)}/{len(pad_bits)} right" +
          (f"; wrong: {' '.join(bad_bits[:8])}" if bad_bits else ""))

    # The coder a transform's grid names: MP3's and AAC's grids should name their own coder, and no
    # other track should show one (Vorbis's long blocks may be named Vorbis).
    print("\ncoder named by a transform's grid (the grid's codec: tracks)")
    named = defaultdict(lambda: defaultdict(int))
    for r in rows:
        prov = results.get(r["file"]) or {}
        grids = [f["grid"]["codec"] for f in prov.get("findings", []) if "grid" in f]
        coder = r["kind"].split("_")[0] if r["group"].startswith("lossy_") else r["group"]
        named[coder][grids[0] if grids else "none"] += 1
    for coder in sorted(named):
        print(f"  {coder:14s}" + ", ".join(f"{k}: {v}" for k, v in sorted(named[coder].items())))


if __name__ == "__main__":
    main()
