#!/usr/bin/env python3
"""Runs zorvik-render over Y4M files made here, for every switch alone and together in both
layouts, and compares each produced payload byte for byte with pipeline_reference.

usage: render_crosscheck.py ZORVIK_RENDER EFFECT_OPTIONS [CASE-NAME-SUBSTRING]
           every case whose name holds the text (all without one), both layouts, 4 at a time
       render_crosscheck.py --list
           the id of every run, one a line: the case's name in lower case with _ for anything
           but letters and digits, then .layout0 or .layout1 (ctest registers one test each)
       render_crosscheck.py ZORVIK_RENDER EFFECT_OPTIONS --run ID
           that run alone

EFFECT_OPTIONS is the program that prints zorvik-render's option of every effect, one a line,
from the pipeline's effect table; the cases name each effect by its option without the leading
dashes, with _ for -, as pipeline_reference.Switches does. Every effect needs a switch there and
a case here.
"""

import concurrent.futures
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pipeline_reference as ref  # noqa: E402

RENDER_CLOCK_START_MS = 1000000


def write_y4m(path, width, height, rate, pictures):
    with open(path, "wb") as f:
        f.write(b"YUV4MPEG2 W%d H%d F%d:%d Ip A1:1 C420jpeg\n" % ((width, height) + rate))
        for picture in pictures:
            f.write(b"FRAME\n")
            f.write(picture)


def planar_picture(width, height, luma, chroma):
    """luma(x, y) and chroma(cx, cy) -> (u, v) give a 4:2:0 picture."""
    y_plane = bytes(luma(x, y) for y in range(height) for x in range(width))
    uv = [chroma(cx, cy) for cy in range(height // 2) for cx in range(width // 2)]
    return y_plane + bytes(u for u, _ in uv) + bytes(v for _, v in uv)


def moving_pattern(width, height, frames):
    """Gradients, a hard-edged square and coloured stripes, all moving a little every frame."""
    pictures = []
    for n in range(frames):
        def luma(x, y):
            inside = (20 + 7 * n) <= x < (60 + 7 * n) and (30 + 3 * n) <= y < (70 + 3 * n)
            return 235 if inside else (16 + (x * 2 + y * 3 + n * 11) % 220)

        def chroma(cx, cy):
            if (10 + 3 * n) <= cx < (30 + 3 * n) and (15 + n) <= cy < (35 + n):
                return (230, 30)
            return ((cx * 5 + n * 9) % 256, (cy * 7 + cx * 2 + n * 13) % 256)

        pictures.append(planar_picture(width, height, luma, chroma))
    return pictures


def with_mark(picture, width, height):
    """The picture marked for both layouts: the top of its Y plane carries the pipeline's mark
    itself, and the left of its bottom row converts to BGR bytes that carry it (Y 76 and 17 with
    U and V 100 give blue, green, red bytes of odd, even, odd and even, odd, even)."""
    marked = bytearray(picture)
    ref.mark_frame(marked, len(marked))
    for x in range(44):
        marked[(height - 1) * width + x] = 76 if x % 2 == 0 else 17
    chroma_row = (height - 1) // 2 * (width // 2)
    for plane in (width * height, width * height * 5 // 4):
        for cx in range(22):
            marked[plane + chroma_row + cx] = 100
    return bytes(marked)


def entering_head(width, height, frames):
    """A still, slightly textured room filmed at 5 frames a second. From frame 4 a bright head
    and shoulders rise into the middle and stop; frame 20 the light flickers; from frame 30 the
    head leans right until it touches the side; from frame 42 to 59 someone stands at the right
    edge of the picture (a disturbance of more than three seconds)."""
    pictures = []
    for n in range(frames):
        rise = max(0, height - 12 * (n - 4)) if n >= 4 else None
        cx = width // 2 + 10 + min(max(n - 30, 0), 7) * 7
        light = 30 if n == 20 else 0

        def luma(x, y):
            value = 60 + (x // 10 + y // 10) % 3 * 8 + light
            if rise is not None:
                top = height // 6 + rise
                head = (x - cx) ** 2 + (y - top - height // 12) ** 2 < (height // 12) ** 2
                body = abs(x - cx) < width // 10 and y > top + height // 5
                if head or body:
                    value = 200
            if 42 <= n < 60 and x >= width - 12:
                value = 180
            return min(value, 235)

        pictures.append(planar_picture(width, height, luma, lambda cx, cy: (128, 128)))
    return pictures


def slow_scene(width, height, frames):
    """A camera giving a frame every four seconds: a head and shoulders sit in the room from
    frame 3 and drift slowly right; in frames 8 and 9 someone passes at the right edge."""
    pictures = []
    for n in range(frames):
        cx = width // 2 + 2 * (n - 3)

        def luma(x, y):
            value = 60 + (x // 10 + y // 10) % 3 * 8
            if n >= 3:
                top = height // 6
                head = (x - cx) ** 2 + (y - top - height // 12) ** 2 < (height // 12) ** 2
                body = abs(x - cx) < width // 10 and y > top + height // 5
                if head or body:
                    value = 95
            if n in (8, 9) and x >= width - 8:
                value = 180
            return value

        pictures.append(planar_picture(width, height, luma, lambda cx, cy: (128, 128)))
    return pictures


def reference_payloads(pictures, width, height, rate, layout, switches):
    processor = ref.FrameProcessor(switches)
    payloads = []
    for n, picture in enumerate(pictures):
        inp = bytearray(picture if layout == 1 else
                        ref.planar420_to_bgr_bottom_up(picture, width, height))
        now = (RENDER_CLOCK_START_MS + n * 1000 * rate[1] // rate[0]) & ref.U32
        payloads.append(processor.process_frame(0, inp, now))
    return payloads


def effect_flags(effect_options):
    """The switch name of every effect and its option, from the effect table."""
    listed = subprocess.run([effect_options], capture_output=True, text=True, check=True,
                            timeout=60).stdout.split()
    return {flag[2:].replace("-", "_"): flag for flag in listed}


def unmatched_effects(flags):
    """What keeps the table and the cases apart: an effect the reference has no switch for, or
    that no case turns on; a case's switch that is no effect."""
    faults = []
    known = vars(ref.Switches())
    for key, flag in flags.items():
        if key not in known:
            faults.append("the effect %s has no switch %s in pipeline_reference" % (flag, key))
        if not any(case[2].get(key) or flag in case[3] for case in CASES):
            faults.append("no case turns the effect %s on" % flag)
    for case in CASES:
        for key in case[2]:
            if key not in flags and key != "zoom":
                faults.append("case %r: %s is no effect's switch" % (case[0], key))
    return faults


FILTERS_TOGETHER = dict(noise=True, edge=True, solarize=True, inverse=True)
EVERYTHING = dict(FILTERS_TOGETHER, face_tracking=True, show_face=True, debug1=True, debug2=True)

# (name, input, switches, extra flags[, output kind, raw unless given]).
# Inputs: "pattern" (moving pattern, 160x120),
# "small" (moving pattern, 128x96, with marked frames), "head" (tracker scene, 160x120, 5 frames
# a second), "slow camera" (the same scene at 128x96, a frame every 4 seconds: the histories'
# window, the 50-second reference refresh and the 3-second disturbance reset all within frames);
# two more sizes whose rows are no multiple of the vector widths, and a full-size frame.
CASES = [
    ("mark only", "pattern", {}, []),
    ("debug3 changes nothing", "pattern", {}, ["--debug3"]),
    ("solarize", "pattern", dict(solarize=True), []),
    ("inverse", "pattern", dict(inverse=True), []),
    ("edge", "pattern", dict(edge=True), []),
    ("noise", "pattern", dict(noise=True), []),
    ("noise motion view", "pattern", dict(noise=True, debug1=True), []),
    ("filters together", "pattern", FILTERS_TOGETHER, []),
    ("filters together, Y4M out", "pattern", FILTERS_TOGETHER, [], "y4m"),
    ("first two frames", "pattern", dict(inverse=True), ["--frames", "2"]),
    ("filters together 128x96, held frame", "small", FILTERS_TOGETHER, []),
    ("tracker", "head", dict(face_tracking=True), []),
    ("display switches without face tracking", "pattern",
     dict(show_face=True, debug1=True, debug2=True), ["--zoom", "2", "--debug3"]),
    ("tracker zoom 2, rectangles", "head", dict(face_tracking=True, zoom=2, debug2=True),
     ["--zoom", "2"]),
    ("tracker, face location", "head 176x144", dict(face_tracking=True, show_face=True), []),
    ("tracker zoom 1, thumbnails", "head", dict(face_tracking=True, zoom=1, debug1=True),
     ["--zoom", "1"]),
    ("everything", "head", dict(EVERYTHING, zoom=2), ["--zoom", "2", "--debug3"]),
    ("everything 128x96, held frame", "small", EVERYTHING, []),
    ("everything 176x144", "head 176x144", dict(EVERYTHING, zoom=2), ["--zoom", "2"]),
    ("filters together 400x300", "pattern 400x300", FILTERS_TOGETHER, []),
    ("everything 640x480", "pattern 640x480", dict(EVERYTHING, zoom=2), ["--zoom", "2"]),
    ("tracker, a frame every four seconds", "slow camera",
     dict(face_tracking=True, debug1=True, debug2=True, zoom=2), ["--zoom", "2"]),
]

INPUTS = {
    "pattern": (160, 120, (25, 1), lambda: moving_pattern(160, 120, 4)),
    "small": (128, 96, (25, 1),
              lambda: [with_mark(p, 128, 96) if n in (2, 4) else p
                       for n, p in enumerate(moving_pattern(128, 96, 6))]),
    "head": (160, 120, (5, 1), lambda: entering_head(160, 120, 64)),
    "slow camera": (128, 96, (1, 4), lambda: slow_scene(128, 96, 24)),
    "head 176x144": (176, 144, (5, 1), lambda: entering_head(176, 144, 40)),
    "pattern 400x300": (400, 300, (25, 1), lambda: moving_pattern(400, 300, 2)),
    "pattern 640x480": (640, 480, (25, 1), lambda: moving_pattern(640, 480, 2)),
}


def describe_byte(layout, width, height, index):
    if layout == 0:
        pixel, component = divmod(index, 3)
        row, x = divmod(pixel, width)
        return "x %d, y %d, %s" % (x, height - 1 - row, "BGR"[component])
    if index < width * height:
        return "x %d, y %d, Y" % (index % width, index // width)
    chroma = index - width * height
    plane, sample = divmod(chroma, width * height // 4)
    return "chroma block x %d, y %d, %s" % (sample % (width // 2), sample // (width // 2),
                                            "UV"[plane])


def first_difference(label, n, got, expected, layout, width, height):
    diffs = [i for i in range(len(expected)) if got[i] != expected[i]]
    first = diffs[0]
    return ("%s: frame %d differs in %d bytes; first at byte %d (%s): program %d, reference %d" %
            (label, n, len(diffs), first, describe_byte(layout, width, height, first), got[first],
             expected[first]))


def y4m_pictures(data, width, height):
    """The pictures of a Y4M file written by zorvik-render, or None when its header is wrong."""
    header, _, rest = data.partition(b"\n")
    if not header.startswith(b"YUV4MPEG2 ") or (b" W%d " % width) not in header + b" " or \
            (b" H%d " % height) not in header + b" ":
        return None
    size = width * height * 3 // 2
    pictures = []
    while rest:
        frame_line, _, rest = rest.partition(b"\n")
        if not frame_line.startswith(b"FRAME"):
            return None
        pictures.append(rest[:size])
        rest = rest[size:]
    return pictures


def run_case(render, flags, workdir, case, layout, input_path, pictures, geometry):
    name, _, switches, extra = case[:4]
    output = case[4] if len(case) > 4 else "raw"
    width, height, rate = geometry
    if "--frames" in extra:
        pictures = pictures[:int(extra[extra.index("--frames") + 1])]
    out_path = os.path.join(workdir, "%s-%d.%s" % (name.replace(" ", "_").replace(",", ""),
                                                   layout, output))
    args = [render, "--in", input_path, "--layout", str(layout), "--out", out_path] + extra
    args += [flag for key, flag in flags.items() if switches.get(key)]
    run = subprocess.run(args, capture_output=True, text=True, timeout=300)
    label = "%s, layout %d" % (name, layout)
    if run.returncode != 0:
        return "%s: zorvik-render failed (%d): %s" % (label, run.returncode, run.stderr.strip())
    with open(out_path, "rb") as f:
        produced = f.read()
    expected = reference_payloads(pictures, width, height, rate, layout,
                                  ref.Switches(**switches))
    if output == "y4m":
        expected = [p if layout == 1 else ref.bgr_bottom_up_to_planar420(p, width, height)
                    for p in expected]
        got_pictures = y4m_pictures(produced, width, height)
        if got_pictures is None or len(got_pictures) != len(expected):
            return "%s: the Y4M file written is not %d pictures of %dx%d" % (
                label, len(expected), width, height)
        for n, (got, payload) in enumerate(zip(got_pictures, expected)):
            if got != payload:
                return first_difference(label, n, got, payload, 1, width, height)
        return None
    length = len(expected[0])
    if len(produced) != length * len(expected):
        return "%s: %d bytes written, expected %d frames of %d" % (label, len(produced),
                                                                   len(expected), length)
    for n, payload in enumerate(expected):
        got = produced[n * length:(n + 1) * length]
        if got != payload:
            return first_difference(label, n, got, payload, layout, width, height)
    return None


def run_id(case, layout):
    slug = "".join(c if c.isalnum() else "_" for c in case[0].lower())
    return "%s.layout%d" % ("_".join(part for part in slug.split("_") if part), layout)


def all_runs():
    return [(case, layout) for case in CASES for layout in (0, 1)]


def make_inputs(workdir, keys):
    """Writes the Y4M file of each input named in `keys`; returns key -> (path, pictures,
    geometry)."""
    inputs = {}
    for key in keys:
        width, height, rate, make = INPUTS[key]
        pictures = make()
        path = os.path.join(workdir, key + ".y4m")
        write_y4m(path, width, height, rate, pictures)
        inputs[key] = (path, pictures, (width, height, rate))
    return inputs


def run_all(render, flags, runs):
    """Every run, four at a time (a single one in this process); the messages of those that
    differ."""
    with tempfile.TemporaryDirectory(prefix="zorvik-crosscheck-") as workdir:
        inputs = make_inputs(workdir, sorted({case[1] for case, _ in runs}))
        if len(runs) == 1:
            case, layout = runs[0]
            results = [run_case(render, flags, workdir, case, layout, *inputs[case[1]])]
            return [r for r in results if r]
        workers = min(4, os.cpu_count() or 2)
        with concurrent.futures.ProcessPoolExecutor(max_workers=workers) as pool:
            futures = [pool.submit(run_case, render, flags, workdir, case, layout,
                                   *inputs[case[1]])
                       for case, layout in runs]
            results = [f.result() for f in futures]
    return [r for r in results if r]


def main():
    args = sys.argv[1:]
    if args == ["--list"]:
        for case, layout in all_runs():
            print(run_id(case, layout))
        return 0
    if len(args) == 4 and args[2] == "--run":
        runs = [(case, layout) for case, layout in all_runs() if run_id(case, layout) == args[3]]
        if not runs:
            print("no run has the id %s (--list names them)" % args[3], file=sys.stderr)
            return 2
    elif len(args) in (2, 3) and not args[0].startswith("--") and not args[1].startswith("--"):
        only = args[2] if len(args) > 2 else ""
        runs = [(case, layout) for case, layout in all_runs() if only in case[0]]
    else:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    flags = effect_flags(args[1])
    faults = unmatched_effects(flags)
    for fault in faults:
        print("EFFECT TABLE: " + fault)
    if faults:
        return 1
    failures = run_all(args[0], flags, runs)
    for failure in failures:
        print("DIFFERENT: " + failure)
    print("%d of %d runs agree byte for byte" % (len(runs) - len(failures), len(runs)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
