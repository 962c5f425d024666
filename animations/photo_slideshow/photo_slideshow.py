"""Photo slide show: the user's own pictures on the video. A small window beside the main window
asks for a picture; the one chosen is shown in a white frame in the middle of the picture (with
"Stretch" ticked it covers the whole picture instead). "Previous" and "Next" step through the
pictures of its folder; with "Slide show" ticked they take turns by themselves, cross-fading,
each for four seconds at first, and the speed arrow makes that quicker (up) or slower (down).
The window remembers the recent pictures for the next time."""
import os

import basic_anim

FOLDER = os.path.dirname(os.path.abspath(__file__))
WHITE = os.path.join(FOLDER, "white.png")
SCRIPT_NAME = u"photo_slideshow"
TITLE = u"Photo slide show"
PICTURE_KINDS = (".bmp", ".jpg", ".jpeg", ".gif", ".tif", ".tiff", ".png")
FPS = 30.0
FADE_FRAMES = 15
BOX_W, BOX_H = 240.0, 180.0  # the framed picture fits in this box in the middle
BORDER = 4.0
HINT = u"Choose a picture in the\n'Photo slide show' window"


def shown_frames(speed):
    """How long each picture stays, by the speed arrow's counter: 4 s at 0, a second less for each
    step up (at least 1 s), a second more for each step down (at most 12 s)."""
    return int(FPS * min(12, max(1, 4 - speed)))


def folder_pictures(path):
    """The pictures beside `path` in name order, `path` among them even when it is no picture of
    a known kind."""
    folder = os.path.dirname(path) or "."
    try:
        names = os.listdir(folder)
    except OSError:
        names = []
    pictures = sorted((os.path.join(folder, name) for name in names
                       if os.path.splitext(name)[1].lower() in PICTURE_KINDS),
                      key=lambda p: (os.path.basename(p).lower(), p))
    if path not in pictures:
        pictures.append(path)
    return pictures


class Dialog:
    """The one file window of all readers: opened by the first animation, closed by the last;
    read once per draw, each new choice counted so that every reader sees it."""
    users = 0
    handle = None
    state = (u"", 0, 0, 0, 0, 0)
    choice = 0
    chosen = u""

    @classmethod
    def open(cls):
        if cls.users == 0:
            cls.handle = basic_anim.openFileInputDialog(TITLE, SCRIPT_NAME, 1, 1)
            cls.state, cls.choice, cls.chosen = (u"", 0, 0, 0, 0, 0), 0, u""
        cls.users += 1

    @classmethod
    def close(cls):
        cls.users -= 1
        if cls.users == 0:
            handle, cls.handle = cls.handle, None
            basic_anim.closeFileInputDialog(handle)

    @classmethod
    def read(cls):
        cls.state = basic_anim.readFileInputDialog(cls.handle)
        path, new = cls.state[0], cls.state[1]
        if path and (new or path != cls.chosen):  # the first file of the kept list counts too
            cls.choice += 1
            cls.chosen = path
        return cls.state


class Animation:
    def __init__(self):
        Dialog.open()
        basic_anim.loadImage(WHITE, self)
        self.white = basic_anim.getImgSize(WHITE)
        self.loaded = {}          # picture path -> its size
        self.broken = set()       # paths that did not load
        self.choice = 0
        self.pictures = []
        self.start = 0            # index of the chosen picture
        self.step_origin = 0      # the step counter when it was chosen
        self.turns = 0            # pictures the slide show has moved on since
        self.frame = 0            # frames the current picture has been shown

    def _load(self, path):
        if path in self.broken:
            return None
        if path not in self.loaded:
            try:
                basic_anim.loadImage(path, self)
                self.loaded[path] = basic_anim.getImgSize(path)
            except OSError:
                self.broken.add(path)
                return None
        return self.loaded[path]

    def _keep_only(self, paths):
        for path in list(self.loaded):
            if path not in paths:
                basic_anim.unloadImage(path, self)
                del self.loaded[path]

    def _picture(self, offset, steps):
        index = self.start + steps - self.step_origin + self.turns + offset
        return self.pictures[index % len(self.pictures)]

    def _draw_picture(self, path, size, alpha, stretch):
        w, h = float(size[0]), float(size[1])
        if stretch:
            matrix = basic_anim.calcMatrix(None, 0, 0, 0, w, h, 320.0 / w, 240.0 / h,
                                           0, 0, 0, 0, 0, 0, 0)
            basic_anim.drawImgAnimItem(path, alpha, 0, 1, 0, matrix, self)
            return
        scale = min(BOX_W / w, BOX_H / h)
        fw, fh = w * scale + 2 * BORDER, h * scale + 2 * BORDER
        frame = basic_anim.calcMatrix(None, 160, 120, 1, self.white[0], self.white[1],
                                      fw / self.white[0], fh / self.white[1], 0, 0, 0, 0, 0, 0, 0)
        basic_anim.drawImgAnimItem(WHITE, alpha, 0, 1, 0, frame, self)
        matrix = basic_anim.calcMatrix(None, 160, 120, 1, w, h, scale, scale, 0, 0, 0, 0, 0, 0, 0)
        basic_anim.drawImgAnimItem(path, alpha, 0, 1, 0, matrix, self)

    def _hint(self):
        matrix = basic_anim.calcMatrix(None, 10, 192, 0, 300, 42, 1, 1, 0, 0, 0, 0, 0, 0, 0)
        basic_anim.drawTextAnimItem(HINT, "DejaVu Sans", 13, (255, 255, 255), 1, 1, 1, 0, 300,
                                    42, 100, 0, 0, matrix, 1)

    def draw(self):
        path, _new, speed, steps, stretch, slideshow = Dialog.read()
        if not path:
            self._hint()
            return True
        if Dialog.choice != self.choice:
            self.choice = Dialog.choice
            self.pictures = folder_pictures(path)
            self.start = self.pictures.index(path)
            self.step_origin = steps
            self.turns = 0
            self.frame = 0
        current = self._picture(0, steps)
        following = self._picture(1, steps)
        length = shown_frames(speed)
        self.frame += 1
        fading = slideshow and len(self.pictures) > 1 and self.frame > length - FADE_FRAMES
        self._keep_only({current, following} if fading else {current})
        size = self._load(current)
        if size:
            self._draw_picture(current, size, 100, stretch)
        if fading:
            size = self._load(following)
            if size:
                alpha = int(100 * (self.frame - (length - FADE_FRAMES)) / float(FADE_FRAMES + 1))
                self._draw_picture(following, size, alpha, stretch)
        if slideshow and self.frame >= length:
            self.turns += 1
            self.frame = 0
        elif not slideshow:
            self.frame = 0
        return True

    def stop(self):
        self._keep_only(set())
        basic_anim.unloadImage(WHITE, self)
        Dialog.close()
