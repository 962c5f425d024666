"""Party bunting: a cord of colourful pennants hangs across the top of the picture, sagging in the
middle; the pennants sway gently in a breeze. It stays where it is on the screen whatever the
zoom."""
import math
import os

import basic_anim

FOLDER = os.path.dirname(os.path.abspath(__file__))
CORD = os.path.join(FOLDER, "cord.png")
COLOURS = ("red", "orange", "yellow", "green", "blue")
PENNANTS = [os.path.join(FOLDER, "pennant_%s.png" % colour) for colour in COLOURS]
COUNT = 11            # pennants along the cord
ENDS_Y, SAG = -2.0, 34.0  # the cord's height at the edges and how far its middle hangs lower
CORD_PIECES = 24
PENNANT_WIDTH = 24.0


def cord_y(x):
    """The cord's height at x: a parabola through both top corners, lowest in the middle."""
    t = x / 320.0
    return ENDS_Y + SAG * 4 * t * (1 - t)


class Animation:
    def __init__(self):
        basic_anim.loadImage(CORD, self)
        for name in PENNANTS:
            basic_anim.loadImage(name, self)
        self.cord = basic_anim.getImgSize(CORD)
        self.pennant = basic_anim.getImgSize(PENNANTS[0])
        self.frame = 0

    def draw(self):
        self.frame += 1
        self._draw_cord()
        scale = PENNANT_WIDTH / self.pennant[0]
        for i in range(COUNT):
            x = 320.0 * (i + 0.5) / COUNT
            # The pennant hangs from its top middle, turned with the cord's slope and a breeze.
            slope = math.degrees(math.atan(SAG * 4 * (1 - 2 * x / 320.0) / 320.0))
            breeze = 7.0 * math.sin(self.frame / 11.0 + i * 0.9)
            matrix = basic_anim.calcMatrix(None, x - PENNANT_WIDTH / 2, cord_y(x) - 3 * scale, 0,
                                           self.pennant[0], self.pennant[1], scale, scale, 0, 0,
                                           -slope + breeze, PENNANT_WIDTH / 2, 0, 0, 0)
            basic_anim.drawImgAnimItem(PENNANTS[i % len(PENNANTS)], 100, 0, 1, 0, matrix, self)
        return True

    def _draw_cord(self):
        step = 320.0 / CORD_PIECES
        for i in range(CORD_PIECES):
            x0, x1 = i * step, (i + 1) * step
            y0, y1 = cord_y(x0), cord_y(x1)
            length = math.hypot(x1 - x0, y1 - y0) + 1.0
            angle = math.degrees(math.atan2(y1 - y0, x1 - x0))
            matrix = basic_anim.calcMatrix(None, (x0 + x1) / 2, (y0 + y1) / 2, 1, self.cord[0],
                                           self.cord[1], length / self.cord[0], 1, 0, 0, angle,
                                           0, 0, 0, 0)
            basic_anim.drawImgAnimItem(CORD, 100, 0, 1, 0, matrix, self)

    def stop(self):
        for name in PENNANTS:
            basic_anim.unloadImage(name, self)
        basic_anim.unloadImage(CORD, self)
