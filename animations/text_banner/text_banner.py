"""A text banner: a line of text that scrolls along a translucent band at the bottom."""
import os

import basic_anim

FOLDER = os.path.dirname(os.path.abspath(__file__))
BAND = os.path.join(FOLDER, "band.png")
TEXT = "Hello from Zorvik!  \u2605  Live webcam animations"
FONT = "DejaVu Sans"
SIZE = 20.0
BAND_TOP, BAND_HEIGHT = 200.0, 34.0
SPEED = 3.0  # script units per frame


class Animation:
    def __init__(self):
        basic_anim.loadImage(BAND, self)
        self.band_width, self.band_height = basic_anim.getImgSize(BAND)
        self.text_width = None
        self.offset = 0.0

    def draw(self):
        band = basic_anim.calcMatrix(None, 0, BAND_TOP, 0, self.band_width, self.band_height,
                                     320.0 / self.band_width, BAND_HEIGHT / self.band_height,
                                     0, 0, 0, 0, 0, 0, 0)
        basic_anim.drawImgAnimItem(BAND, 100, 0, 0, 0, band, self)
        if self.text_width is None:
            # Measured once, in a box wide enough for one line (bold, near, centred, no trimming).
            self.text_width = basic_anim.checkStringSize(TEXT, FONT, SIZE, 1, 0, 1, 0, 2000,
                                                         BAND_HEIGHT)[2]
        x = 320.0 - self.offset
        self.offset = (self.offset + SPEED) % (320.0 + self.text_width)
        matrix = basic_anim.calcMatrix(None, x, BAND_TOP, 0, self.text_width, BAND_HEIGHT, 1, 1,
                                       0, 0, 0, 0, 0, 0, 0)
        basic_anim.drawTextAnimItem(TEXT, FONT, SIZE, (255, 240, 120), 1, 0, 1, 0,
                                    self.text_width + 4, BAND_HEIGHT, 100, 0, 0, matrix, 1)
        return True

    def stop(self):
        basic_anim.unloadImage(BAND, self)
