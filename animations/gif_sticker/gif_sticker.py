"""An animated GIF sticker: a turning star in the top right corner that bobs up and down."""
import math
import os

import basic_anim

STAR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "star.gif")


class Animation:
    def __init__(self):
        basic_anim.loadImage(STAR, self)
        self.width, self.height = basic_anim.getImgSize(STAR)
        self.frame = 0

    def draw(self):
        self.frame += 1
        bob = 6 * math.sin(self.frame / 6.0)
        size = 64.0
        scale = size / self.width
        matrix = basic_anim.calcMatrix(None, 320 - 8 - size / 2, 8 + size / 2 + bob, 1,
                                       self.width, self.height, scale, scale, 0, 0, 0, 0, 0, 0, 0)
        # The sticker stays where it is on the screen, whatever the zoom (followZoom 0); its
        # frames are timed from the moment this animation loaded it (sharedClock 0).
        basic_anim.drawImgAnimItem(STAR, 100, 0, 1, 0, matrix, self)
        return True

    def stop(self):
        basic_anim.unloadImage(STAR, self)
