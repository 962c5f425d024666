"""A clock: the current time, with seconds, and the date on a translucent plate in the top right
corner of the picture. It stays there whatever the zoom."""
import os
import time

import basic_anim

PLATE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "plate.png")
FONT = "DejaVu Sans"
MARGIN = 8.0
TIME_SIZE, DATE_SIZE = 22.0, 11.0


class Animation:
    def __init__(self):
        basic_anim.loadImage(PLATE, self)
        self.width, self.height = basic_anim.getImgSize(PLATE)

    def draw(self):
        left, top = 320.0 - MARGIN - self.width, MARGIN
        plate = basic_anim.calcMatrix(None, left, top, 0, self.width, self.height, 1, 1,
                                      0, 0, 0, 0, 0, 0, 0)
        basic_anim.drawImgAnimItem(PLATE, 100, 0, 1, 0, plate, self)
        now = time.localtime()
        # The time on the upper part of the plate, the date below it; both centred, in boxes as
        # wide as the plate (bold and regular, no trimming, with a soft shadow).
        self._text(time.strftime("%H:%M:%S", now), TIME_SIZE, 1, (255, 255, 255), left, top + 1,
                   self.height * 0.66)
        self._text(time.strftime("%a %d %b", now), DATE_SIZE, 0, (190, 220, 255), left,
                   top + self.height * 0.62, self.height * 0.34)
        return True

    def _text(self, text, size, style, colour, x, y, height):
        matrix = basic_anim.calcMatrix(None, x, y, 0, self.width, height, 1, 1, 0, 0, 0, 0, 0,
                                       0, 0)
        basic_anim.drawTextAnimItem(text, FONT, size, colour, style, 1, 1, 0, self.width, height,
                                    100, 0, 0, matrix, 1)

    def stop(self):
        basic_anim.unloadImage(PLATE, self)
