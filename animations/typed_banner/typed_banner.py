"""Your banner: the text the user types in a small window, on a translucent band at the bottom of
the picture. The window (basic_anim's text-input dialog) also lets the user choose the font, its
style and size, the alignment and the colour; the newest line shows, and the choices and the text
are kept for the next time. One window serves every video application that shows the banner."""
import os

import basic_anim

BAND = os.path.join(os.path.dirname(os.path.abspath(__file__)), "band.png")
SCRIPT_NAME = "typed_banner"  # the folder that keeps the window's choices
TITLE = "Your banner"
HINT = "Type your banner text in the window"
FONT, STYLE, SIZE, ALIGNMENT, COLOUR = "DejaVu Sans", 1, 20, 1, (255, 240, 120)
KEEP_ALL = (1, 1, 1, 1, 1, 1)  # text, font, style, size, alignment, colour
READ_EVERY = 5  # frames between two looks at the window
BOTTOM_MARGIN = 6.0
SIDE_MARGIN = 10.0


class _Window:
    """The text-input dialog, opened by the first animation object and closed by the last."""
    handle = None
    users = 0

    @classmethod
    def take(cls):
        if cls.users == 0:
            cls.handle = basic_anim.openTextInputDialog(
                TITLE, SCRIPT_NAME, "", FONT, STYLE, SIZE, ALIGNMENT, COLOUR, *KEEP_ALL)
        cls.users += 1
        return cls.handle

    @classmethod
    def release(cls):
        cls.users -= 1
        if cls.users == 0:
            handle, cls.handle = cls.handle, None
            basic_anim.closeTextInputDialog(handle)


class Animation:
    def __init__(self):
        basic_anim.loadImage(BAND, self)
        self.band_width, self.band_height = basic_anim.getImgSize(BAND)
        self.handle = _Window.take()
        self.frame = 0
        self.state = None

    def draw(self):
        if self.frame % READ_EVERY == 0:
            self.state = basic_anim.readTextInputDialog(self.handle)
        self.frame += 1
        text, font, style, size, alignment, colour = self.state
        line = text.split("\n")[-1]
        if not line:
            line, style, size, alignment, colour = HINT, 2, 12, 1, (220, 220, 220)
        height = size * 1.5 + 8
        top = 240.0 - BOTTOM_MARGIN - height
        band = basic_anim.calcMatrix(None, 0, top, 0, self.band_width, self.band_height,
                                     320.0 / self.band_width, height / self.band_height,
                                     0, 0, 0, 0, 0, 0, 0)
        basic_anim.drawImgAnimItem(BAND, 100, 0, 1, 0, band, self)
        width = 320.0 - 2 * SIDE_MARGIN
        box = basic_anim.calcMatrix(None, SIDE_MARGIN, top, 0, width, height, 1, 1,
                                    0, 0, 0, 0, 0, 0, 0)
        # Centred vertically; a line too long for the band ends in an ellipsis at a word.
        basic_anim.drawTextAnimItem(line, font or FONT, size, colour, style, alignment, 1, 4,
                                    width, height, 100, 0, 0, box, 1)
        return True

    def stop(self):
        basic_anim.unloadImage(BAND, self)
        _Window.release()
