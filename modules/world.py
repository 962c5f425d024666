"""The script world of Zorvik.

The engine speaks to this module only, through eight functions: it loads and shuts down animation
scripts, registers one reader per video application, and asks for every frame of a reader to be
drawn. This module keeps the running scripts, one drawing state per reader, and draws every active
script onto each frame through basic_anim. The script contract is described in docs/SCRIPTING.md.

A script that fails is stopped and reported on standard error with its path, the function that
failed and the line; draw() itself never fails.
"""

import builtins
import importlib.util
import os
import sys
import traceback

import basic_anim

# basic_anim raises WindowsError; in Python 3 that is OSError, under its own name on Windows only.
if not hasattr(builtins, "WindowsError"):
    builtins.WindowsError = OSError

_BUFFER = (0.0, 0.0, 320.0, 240.0)


def _report(path, function, error):
    """Tells which script failed, in which function and at which line."""
    line = None
    for frame in reversed(traceback.extract_tb(error.__traceback__)):
        if os.path.abspath(frame.filename) == os.path.abspath(path):
            line = frame.lineno
            break
    else:
        if isinstance(error, SyntaxError) and error.lineno:
            line = error.lineno
    where = " at line %s" % line if line is not None else ""
    sys.stderr.write("world: script %s stopped: %s() failed%s: %s: %s\n"
                     % (path, function, where, type(error).__name__, error))
    sys.stderr.flush()


def _report_world(function, error):
    sys.stderr.write("world: %s() failed: %s\n" % (function, "".join(
        traceback.format_exception_only(type(error), error)).strip()))
    sys.stderr.flush()


class _Script:
    """One loaded animation script: its module and its number in the load order."""

    counter = 0

    def __init__(self, path):
        _Script.counter += 1
        name = "zorvik_script_%d" % _Script.counter
        spec = importlib.util.spec_from_file_location(name, path)
        if spec is None or spec.loader is None:
            raise ImportError("not a Python script: %s" % path)
        module = importlib.util.module_from_spec(spec)
        # While it is imported, the script finds the modules of its own folder.
        folder = os.path.dirname(os.path.abspath(path))
        sys.modules[name] = module
        sys.path.insert(0, folder)
        try:
            spec.loader.exec_module(module)
        except BaseException:
            del sys.modules[name]
            raise
        finally:
            sys.path.remove(folder)
        if not callable(getattr(module, "Animation", None)):
            del sys.modules[name]
            raise AttributeError("the script defines no class Animation")
        self.name = name
        self.path = path
        self.module = module

    def forget(self):
        sys.modules.pop(self.name, None)


class Reader:
    """The drawing state of one video application: the running animation of each script, and the
    scripts whose animation has finished for this reader."""

    def __init__(self):
        self.animations = {}
        self.finished = set()


_scripts = {}   # path -> _Script, in load order
_readers = []   # every registered Reader


def _call(path, function, method, *args):
    """Calls a method of a script's animation; a failure stops the script. Returns (ok, result)."""
    try:
        return True, method(*args)
    except Exception as error:  # a script must never break the frame
        _report(path, function, error)
        _stop_everywhere(path)
        return False, None


def _stop_animation(path, reader):
    animation = reader.animations.pop(path, None)
    stop = getattr(animation, "stop", None)
    if callable(stop):
        try:
            stop()
        except Exception as error:
            _report(path, "stop", error)


def _stop_everywhere(path):
    script = _scripts.pop(path, None)
    if script is None:
        return
    script.forget()
    for reader in _readers:
        _stop_animation(path, reader)
        reader.finished.discard(path)


def _animation(path, script, reader):
    """The reader's animation of a script, made on its first frame; None when finished."""
    if path in reader.finished:
        return None
    animation = reader.animations.get(path)
    if animation is None:
        ok, animation = _call(path, "Animation", script.module.Animation)
        if not ok:
            return None
        reader.animations[path] = animation
    return animation


def _asked_zoom(zoom):
    """Calls an animation's zoom(): None, or its rectangle as four floats."""
    rect = zoom()
    if rect is None:
        return None
    try:
        x, y, w, h = (float(v) for v in rect)
    except (TypeError, ValueError):
        raise TypeError("zoom() must return None or (x, y, w, h), not %r" % (rect,)) from None
    return (x, y, w, h)


def _zoom_rect(animations):
    """The zoom of this frame: the first animation that asks for one decides; otherwise the face
    when face tracking is on (the calculated zoom), else the whole frame."""
    for path, animation in animations:
        zoom = getattr(animation, "zoom", None)
        if callable(zoom):
            ok, rect = _call(path, "zoom", _asked_zoom, zoom)
            if ok and rect is not None:
                return rect
    return basic_anim.getCalculatedZoom()


def _scale_buffer(rect):
    """The zoom step, which every frame needs: on a failure the whole frame is taken."""
    try:
        basic_anim.scaleBuffer(rect, 0)
    except Exception as error:
        sys.stderr.write("world: scaleBuffer%r failed: %s\n" % (rect, error))
        basic_anim.scaleBuffer(_BUFFER, 0)


def _finish(path, reader):
    """The reader's animation has finished; the script ends when it has finished everywhere."""
    _stop_animation(path, reader)
    reader.finished.add(path)
    if all(path in r.finished for r in _readers):
        script = _scripts.pop(path, None)
        if script is not None:
            script.forget()
        for r in _readers:
            r.finished.discard(path)


# --- the eight functions the engine calls ---

def init_world():
    _scripts.clear()
    del _readers[:]


def quit_world():
    for path in list(_scripts):
        _stop_everywhere(path)
    del _readers[:]


def load_script(path):
    """Starts the script at `path` (a restart when it runs already). Raises when it cannot be
    loaded, so that the engine forgets it."""
    _stop_everywhere(path)
    try:
        _scripts[path] = _Script(path)
    except Exception as error:
        _report(path, "load_script", error)
        raise


def shutdown_script(path):
    _stop_everywhere(path)


def add_reader():
    reader = Reader()
    _readers.append(reader)
    return reader


def remove_reader(reader):
    for path in list(reader.animations):
        _stop_animation(path, reader)
    if reader in _readers:
        _readers.remove(reader)


def draw(reader):
    """Draws one frame of `reader`: the zoom step, then every script's animation in load order."""
    animations, rect = [], _BUFFER
    try:
        for path, script in list(_scripts.items()):
            animation = _animation(path, script, reader)
            if animation is not None:
                animations.append((path, animation))
        rect = _zoom_rect(animations)
    except Exception as error:  # the world's own fault: the frame is still zoomed and drawn
        _report_world("draw", error)
    try:
        _scale_buffer(rect)
        for path, animation in animations:
            if path not in _scripts:
                continue  # stopped by a failure earlier in this frame
            ok, keep = _call(path, "draw", animation.draw)
            if ok and keep is False:
                _finish(path, reader)
    except Exception as error:  # the world's own fault: report it, never fail the frame
        _report_world("draw", error)


def is_scripts_active():
    return 1 if _scripts else 0
