#!/usr/bin/env python3
"""Turns filter_bench's JSON output (standard input) into the table of docs/PERFORMANCE.md: each
variant of each Zorvik kernel next to the kernel's plain reference form, its OpenCV counterpart
and a memcpy of the frame, with the ratios and the goal. Times are the process's CPU time."""
import json
import sys

# (ours, OpenCV counterpart or None, goal: the most the ratio ours / OpenCV may be, or None)
PAIRS = [
    ("Invert", "CvBitwiseNot", 1.1),
    ("Solarize", "CvLut", 0.5),
    ("EdgeDetect", "CvSobelGradient", 0.5),
    ("NoiseFilter", "CvBlendLinear", 1.0),
    ("NoiseFilter", "CvAccumulateWeighted", None),
    ("ZoomCrop", "CvResizeLinear", 1.5),
    ("ZoomCrop", "CvRemapLinear", None),
    ("Planar420ToBgr", "CvYuvI420ToBgr", 1.0),
    ("BgrToPlanar420", "CvBgrToYuvI420", 1.0),
    ("BrightnessMap", None, None),
    ("FaceTracker", "CvResizeArea", None),
    ("ProcessFrameAllSwitches", None, None),
]
LIMITS_US = {("ProcessFrameAllSwitches", 640): 1200, ("ProcessFrameAllSwitches", 1280): 5000}
VARIANTS = ("baseline", "avx2", "avx512vbmi")


def main():
    data = json.load(sys.stdin)
    times, skipped = {}, {}
    for b in data["benchmarks"]:
        name, *args = b["name"].split("/")
        values = dict(a.split(":") for a in args if ":" in a)
        op, _, variant = name[3:].partition("@")
        key = (op, variant, int(values["w"]), int(values["h"]), int(values["layout"]))
        if b.get("error_occurred"):
            skipped[key] = b.get("error_message", "skipped")
        else:
            times[key] = b["cpu_time"]  # microseconds
    print("| operation | variant | size | layout | Zorvik µs | plain reference µs | × reference "
          "| OpenCV | OpenCV µs | ratio | goal | memcpy µs |")
    print("|---|---|---|---|---|---|---|---|---|---|---|---|")
    for ours, cv, goal in PAIRS:
        for layout in (0, 1):
            for w, h in ((640, 480), (1280, 960)):
                for variant in VARIANTS:
                    key = (ours, variant, w, h, layout)
                    size = f"{w}×{h}"
                    if key in skipped:
                        print(f"| {ours} | {variant} | {size} | {layout} | skipped: {skipped[key]} "
                              "| | | | | | | |")
                        continue
                    mine = times.get(key)
                    if mine is None:
                        continue
                    copy = times.get(("Memcpy", "", w, h, layout))
                    plain = times.get((ours + "Reference", "", w, h, layout))
                    theirs = times.get((cv, "", w, h, layout)) if cv else None
                    speedup = f"{plain / mine:.1f}" if plain else ""
                    ratio = f"{mine / theirs:.2f}" if theirs else ""
                    if goal is not None and theirs:
                        target = f"≤ {goal}" + (" ✓" if mine / theirs <= goal else " ✗")
                    elif (ours, w) in LIMITS_US:
                        limit = LIMITS_US[(ours, w)]
                        target = f"< {limit} µs" + (" ✓" if mine < limit else " ✗")
                    else:
                        target = ""
                    print(f"| {ours} | {variant} | {size} | {layout} | {mine:.0f} | "
                          f"{'' if plain is None else f'{plain:.0f}'} | {speedup} | "
                          f"{cv if theirs else ''} | {'' if theirs is None else f'{theirs:.0f}'} | "
                          f"{ratio} | {target} | {'' if copy is None else f'{copy:.0f}'} |")


if __name__ == "__main__":
    main()
