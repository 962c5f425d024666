#!/usr/bin/env python3
"""The whole program at camera speed: velmorad with a Y4M camera at 30 frames/s and a recorder as
the one video application, zorvik on a settings file of the case's making, and for the animation
cases one bundled animation started by a click on its button in zorvik's main window (xdotool).

Per case, after a warm-up, it reads zorvik's CPU time (utime + stime of /proc/PID/stat: every
thread of the process, also the ones that have ended) and the frames the recorder received over
the measured seconds, and reports zorvik's CPU per frame and its share of one core. The last frame
recorded in each case is kept as a PPM picture in the output folder, to see that the case ran.

Runs on an X server of its own (zorvik's window must be clicked):

    xvfb-run -a -s "-screen 0 1600x1200x24" python3 bench/program/whole_program_bench.py \\
        --stage build/stage [--size 640x480] [--seconds 20] [--out out/program-bench]

Pin it with taskset to keep other work off its cores; the numbers are the process's CPU time, so
they do not depend on how many cores it is given.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

FPS = 30
CAMERA_FRAMES = 150  # the Y4M file's frames (five seconds, looped)
# The main window's skin is laid out for 300 x 325 pixels; animation button j sits at this
# offset (three to a row) and is 74 x 60 pixels.
SKIN_SIZE = (300, 325)
BUTTON_OFFSETS = [(24, 104), (113, 104), (202, 104), (24, 196), (113, 196), (202, 196)]
BUTTON_SIZE = (74, 60)

EVERY_EFFECT = {
    "face_tracking": 1, "zoom_level": 1, "show_face_location": 1, "noise_filter": 1,
    "solarize": 1, "inverse": 1, "edge_detection": 1,
}
# name, settings switched on, animation folder of the stage's scripts/ (or None)
CASES = [
    ("idle", {}, None),
    ("all effects", EVERY_EFFECT, None),
    ("all effects + face crown", EVERY_EFFECT, "face_crown"),
    ("be right back", {}, "brb"),
]
SETTINGS_ORDER = ["tips_show", "tip_index", "face_tracking", "zoom_level", "show_face_location",
                  "noise_filter", "solarize", "inverse", "edge_detection", "auto_popup",
                  "first_run"]


def settings_text(switches, script):
    values = {key: 0 for key in SETTINGS_ORDER}
    values["zoom_level"] = 1
    values.update(switches)
    lines = ["%s = %d\n" % (key, values[key]) for key in SETTINGS_ORDER]
    if script:
        lines.append('script = (0, "%s")\n' % script)
    return "".join(lines)


def process_cpu_seconds(pid):
    """utime + stime of the whole process (all its threads), in seconds."""
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    # Fields after the command: state is field 3, utime 14 and stime 15 of the full line.
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class FrameCounter:
    """Reads the recorder's fifo: counts whole frames and keeps the last one."""

    def __init__(self, fifo, frame_length):
        self.frames = 0
        self.last = None
        self._fifo = fifo
        self._length = frame_length
        self._lock = threading.Lock()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _run(self):
        with open(self._fifo, "rb") as stream:
            pending = bytearray()
            while True:
                chunk = stream.read(1 << 20)
                if not chunk:
                    return
                pending += chunk
                while len(pending) >= self._length:
                    frame = bytes(pending[:self._length])
                    del pending[:self._length]
                    with self._lock:
                        self.frames += 1
                        self.last = frame

    def snapshot(self):
        with self._lock:
            return self.frames, self.last


def write_ppm(path, bgr_bottom_up, width, height):
    rows = [bgr_bottom_up[y * width * 3:(y + 1) * width * 3] for y in range(height)]
    rgb = bytearray()
    for row in reversed(rows):
        swapped = bytearray(row)
        swapped[0::3], swapped[2::3] = row[2::3], row[0::3]
        rgb += swapped
    with open(path, "wb") as out:
        out.write(b"P6\n%d %d\n255\n" % (width, height))
        out.write(rgb)


def run(command, **kwargs):
    return subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            **kwargs)


def wait_for(condition, seconds, what):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            raise RuntimeError("timed out waiting for " + what)
        time.sleep(0.05)


def click_button(pid, slot):
    """Clicks animation button `slot` in zorvik's main window."""
    window = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(pid),
                             "--name", "Zorvik"], capture_output=True, text=True,
                            timeout=60).stdout.split()[0]
    geometry = dict(line.split("=") for line in subprocess.run(
        ["xdotool", "getwindowgeometry", "--shell", window], capture_output=True,
        text=True).stdout.split())
    x0, y0 = int(geometry["X"]), int(geometry["Y"])
    sx = int(geometry["WIDTH"]) / SKIN_SIZE[0]
    sy = int(geometry["HEIGHT"]) / SKIN_SIZE[1]
    ox, oy = BUTTON_OFFSETS[slot]
    x = x0 + int((ox + BUTTON_SIZE[0] / 2) * sx)
    y = y0 + int((oy + BUTTON_SIZE[1] / 2) * sy)
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], check=True)


def make_camera(stage, root, width, height, environment):
    """A Y4M file of the daemon's synthetic camera (a figure in a room), recorded by velmorad."""
    video = os.path.join(root, "camera.y4m")
    socket = os.path.join(root, "make-camera.sock")
    daemon = run([os.path.join(stage, "velmorad"), "--socket", socket, "--source", "pattern",
                  "--size", "%dx%d" % (width, height), "--fps", "1000",
                  "--record", "y4m:" + video, "--frames", str(CAMERA_FRAMES)], env=environment)
    if daemon.wait(timeout=120) != 0 or not os.path.exists(video):
        raise RuntimeError("velmorad could not record the camera file")
    return video


def machine_registry(stage, case_root):
    """A machine registry whose application folder is `stage`: the stage's own names the folder
    it was staged in, and a copy of the stage (a program kept to compare with) would otherwise
    run the scripts of that folder and not know the animation the settings name."""
    path = os.path.join(case_root, "registry.ini")
    with open(path, "w") as registry:
        registry.write("[SOFTWARE\\Quenlo\\Zorvik]\nappdir=%s\n" % stage)
    return path


def case_file_name(name):
    return name.replace(" ", "_").replace("+", "and")


def start_profile(pid, profile, name):
    """perf record of zorvik's every thread with call graphs, into the profile folder; None
    without one."""
    if not profile:
        return None
    data = os.path.join(profile, case_file_name(name) + ".perf.data")
    return subprocess.Popen(["perf", "record", "-q", "-F", "499", "--call-graph", "dwarf,16384", "-p", str(pid), "-o", data],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def stop_profile(recorder):
    if recorder is None:
        return
    recorder.send_signal(2)  # perf writes its file on an interrupt
    try:
        recorder.wait(timeout=60)
    except subprocess.TimeoutExpired:
        recorder.kill()
        recorder.wait()


def measure_case(stage, root, video, width, height, name, switches, animation, warmup, seconds,
                 out, profile):
    case_root = tempfile.mkdtemp(prefix="case-", dir=root)
    runtime = os.path.join(case_root, "runtime")
    data = os.path.join(case_root, "data")
    os.makedirs(runtime, mode=0o700)
    os.makedirs(os.path.join(data, "zorvik"))
    environment = dict(os.environ, XDG_RUNTIME_DIR=runtime, XDG_DATA_HOME=data,
                       XDG_CONFIG_HOME=os.path.join(case_root, "config"),
                       ZORVIK_MACHINE_REGISTRY=machine_registry(stage, case_root),
                       QT_QPA_PLATFORM="xcb")
    script = None
    if animation:
        folder = os.path.join(stage, "scripts", animation)
        script = os.path.join(folder, next(f for f in sorted(os.listdir(folder))
                                           if f.endswith(".py")))
    with open(os.path.join(data, "zorvik", "settings.txt"), "w") as settings:
        settings.write(settings_text(switches, script))

    fifo = os.path.join(case_root, "recorder.fifo")
    os.mkfifo(fifo)
    socket = os.path.join(runtime, "velmorad")
    daemon = run([os.path.join(stage, "velmorad"), "--socket", socket, "--source", "y4m:" + video,
                  "--fps", str(FPS), "--record", "raw:" + fifo], env=environment)
    counter = FrameCounter(fifo, width * height * 3)
    zorvik = None
    try:
        wait_for(lambda: os.path.exists(socket) or daemon.poll() is not None, 60,
                 "velmorad's socket")
        if daemon.poll() is not None:
            raise RuntimeError("velmorad ended at its start (exit status %d)" % daemon.returncode)
        zorvik = run([os.path.join(stage, "zorvik")], env=environment)
        if animation:
            time.sleep(3)  # the main window lays out its buttons after it shows
            click_button(zorvik.pid, 0)
        time.sleep(warmup)
        recorder = start_profile(zorvik.pid, profile, name)
        frames0, _ = counter.snapshot()
        cpu0, wall0 = process_cpu_seconds(zorvik.pid), time.monotonic()
        daemon_cpu0 = process_cpu_seconds(daemon.pid)
        time.sleep(seconds)
        frames1, last = counter.snapshot()
        cpu1, wall1 = process_cpu_seconds(zorvik.pid), time.monotonic()
        daemon_cpu1 = process_cpu_seconds(daemon.pid)
        stop_profile(recorder)
        if zorvik.poll() is not None:
            raise RuntimeError("zorvik ended during the case " + name)
    finally:
        for process in (zorvik, daemon):
            if process and process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=20)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
    frames = frames1 - frames0
    if last is not None:
        write_ppm(os.path.join(out, case_file_name(name) + ".ppm"), last,
                  width, height)
    cpu, wall = cpu1 - cpu0, wall1 - wall0
    return {
        "case": name,
        "frames": frames,
        "fps": frames / wall,
        "ms_per_frame": 1000 * cpu / frames if frames else float("nan"),
        "core_share": 100 * cpu / wall,
        "daemon_core_share": 100 * (daemon_cpu1 - daemon_cpu0) / wall,
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--stage", default="build/stage", help="the staged application folder")
    parser.add_argument("--size", default="640x480", help="camera size, WxH")
    parser.add_argument("--seconds", type=float, default=20, help="measured seconds per case")
    parser.add_argument("--warmup", type=float, default=5, help="seconds before measuring")
    parser.add_argument("--out", default="out/program-bench", help="folder for the pictures")
    parser.add_argument("--cases", default="", help="comma-separated case numbers (1-4)")
    parser.add_argument("--profile", default="",
                        help="a folder for a perf record of zorvik over each case's measured "
                        "seconds (perf's own work is outside zorvik; its sampling adds a little)")
    arguments = parser.parse_args()
    if not os.environ.get("DISPLAY"):
        sys.exit("whole_program_bench: needs an X server (run it under xvfb-run)")
    if not shutil.which("xdotool"):
        sys.exit("whole_program_bench: needs xdotool")
    stage = os.path.abspath(arguments.stage)
    width, height = (int(v) for v in arguments.size.split("x"))
    os.makedirs(arguments.out, exist_ok=True)
    profile = os.path.abspath(arguments.profile) if arguments.profile else ""
    if profile:
        os.makedirs(profile, exist_ok=True)
    chosen = [int(c) - 1 for c in arguments.cases.split(",") if c] or range(len(CASES))

    root = tempfile.mkdtemp(prefix="zorvik-program-bench-")
    try:
        video = make_camera(stage, root, width, height, dict(os.environ))
        results = [measure_case(stage, root, video, width, height, *CASES[i], arguments.warmup,
                                arguments.seconds, arguments.out, profile) for i in chosen]
    finally:
        shutil.rmtree(root, ignore_errors=True)

    print("%dx%d at %d frames/s, %g s per case" % (width, height, FPS, arguments.seconds))
    print("| case | frames/s received | zorvik CPU ms per frame | zorvik share of a core "
          "| velmorad share of a core |")
    print("|---|---|---|---|---|")
    for r in results:
        print("| %s | %.1f | %.2f | %.1f %% | %.1f %% |" % (
            r["case"], r["fps"], r["ms_per_frame"], r["core_share"], r["daemon_core_share"]))


if __name__ == "__main__":
    main()
