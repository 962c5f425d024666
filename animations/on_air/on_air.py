"""Live: a red badge with the word LIVE in the top left corner of the picture, its white dot
pulsing like a recording light, so that everyone sees you are on air. It stays where it is on
the screen whatever the zoom."""
import math
import os

import basic_anim

FOLDER = os.path.dirname(os.path.abspath(__file__))
BADGE = os.path.join(FOLDER, "badge.png")
DOT = os.path.join(FOLDER, "dot.png")
FONT = "DejaVu Sans"
LEFT, TOP = 8.0, 8.0
PULSE = 30  # frames from one pulse of the dot to the next


class Animation:
    def __init__(self):
        basic_anim.loadImage(BADGE, self)
        basic_anim.loadImage(DOT, self)
        self.badge = basic_anim.getImgSize(BADGE)
        self.dot = basic_anim.getImgSize(DOT)
        self.frame = 0

    def draw(self):
        self.frame += 1
        width, height = self.badge
        badge = basic_anim.calcMatrix(None, LEFT, TOP, 0, width, height, 1, 1, 0, 0, 0, 0, 0,
                                      0, 0)
        basic_anim.drawImgAnimItem(BADGE, 100, 0, 1, 0, badge, self)
        glow = 0.5 + 0.5 * math.cos(2 * math.pi * self.frame / PULSE)
        dot = basic_anim.calcMatrix(None, LEFT + 17, TOP + height / 2, 1, self.dot[0],
                                    self.dot[1], 0.9, 0.9, 0, 0, 0, 0, 0, 0, 0)
        basic_anim.drawImgAnimItem(DOT, int(35 + 65 * glow), 0, 1, 0, dot, self)
        # The word right of the dot, bold, centred in the rest of the badge.
        text = basic_anim.calcMatrix(None, LEFT + 28, TOP, 0, width - 32, height, 1, 1, 0, 0, 0,
                                     0, 0, 0, 0)
        basic_anim.drawTextAnimItem("LIVE", FONT, 19.0, (255, 255, 255), 1, 1, 1, 0, width - 32,
                                    height, 100, 0, 0, text, 0)
        return True

    def stop(self):
        basic_anim.unloadImage(DOT, self)
        basic_anim.unloadImage(BADGE, self)
