#!/usr/bin/env python3
"""Turns filter_bench's JSON output (standard input) into the table of docs/PERFORMANCE.md: each
Zorvik kernel next to its OpenCV counterpart and a memcpy of the frame, with the ratio and goal."""
import json
import sys

# (ours, reference, goal: the most the ratio ours / reference may be, or None for no ratio goal)
PAIRS = [
    ("Invert", "CvBitwiseNot", 1.1),
    ("Solarize", "CvLut", 1.0),
    ("EdgeDetect", "CvSobelGradient", 0.5),
    ("NoiseFilter", "CvBlendLinear", 1.0),
    ("NoiseFilter", "CvAccumulateWeighted", None),
    ("ZoomCrop", "CvResizeLinear", 1.5),
    ("ZoomCrop", "CvRemapLinear", None),
    ("Planar420ToBgr", "CvYuvI420ToBgr", 1.0),
    ("BgrToPlanar420", "CvBgrToYuvI420", 1.0),
    ("FaceTracker", "CvResizeArea", None),
    ("ProcessFrameAllSwitches", None, None),
]
LIMITS_US = {("ProcessFrameAllSwitches", 640): 1500, ("ProcessFrameAllSwitches", 1280): 6000}


def main():
    data = json.load(sys.stdin)
    times = {}
    for b in data["benchmarks"]:
        if b.get("error_occurred"):
            continue
        name, *args = b["name"].split("/")
        values = dict(a.split(":") for a in args)
        key = (name[3:], int(values["w"]), int(values["h"]), int(values["layout"]))
        times[key] = b["real_time"]  # microseconds
    print("| operation | size | layout | Zorvik µs | reference | reference µs | ratio | goal | memcpy µs |")
    print("|---|---|---|---|---|---|---|---|---|")
    for ours, reference, goal in PAIRS:
        for layout in (0, 1):
            for w, h in ((640, 480), (1280, 960)):
                mine = times.get((ours, w, h, layout))
                if mine is None:
                    continue
                copy = times.get(("Memcpy", w, h, layout))
                theirs = times.get((reference, w, h, layout)) if reference else None
                ratio = f"{mine / theirs:.2f}" if theirs else ""
                if goal is not None and theirs:
                    target = f"≤ {goal}" + (" ✓" if mine / theirs <= goal else " ✗")
                elif (ours, w) in LIMITS_US:
                    limit = LIMITS_US[(ours, w)]
                    target = f"< {limit} µs" + (" ✓" if mine < limit else " ✗")
                else:
                    target = ""
                print(f"| {ours} | {w}×{h} | {layout} | {mine:.0f} | {reference if theirs else ''} | "
                      f"{'' if theirs is None else f'{theirs:.0f}'} | {ratio} | {target} | "
                      f"{'' if copy is None else f'{copy:.0f}'} |")


if __name__ == "__main__":
    main()
