"""A blue-screen background replacement: the user appears in front of a beach.

The keyer learns the background from the first frames after the start, so start the animation
while you are out of the picture, then step in. Everything that differs from the learned
background is kept; the rest shows the beach.
"""
import os

import basic_anim

BEACH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "beach.png")
TOLERANCE = 20


class Animation:
    def __init__(self):
        basic_anim.loadImage(BEACH, self)
        self.width, self.height = basic_anim.getImgSize(BEACH)
        self.keyer = None

    def draw(self):
        if self.keyer is None:
            self.keyer = basic_anim.createBlueScreen(TOLERANCE)
        beach = basic_anim.calcMatrix(None, 0, 0, 0, self.width, self.height,
                                      320.0 / self.width, 240.0 / self.height, 0, 0, 0, 0, 0, 0, 0)
        basic_anim.drawImgAnimItem(BEACH, 100, 0, 1, 0, beach, self)
        # The keyed picture covers the whole frame (the identity places it there).
        whole = basic_anim.calcMatrix(None, 0, 0, 0, 320, 240, 1, 1, 0, 0, 0, 0, 0, 0, 0)
        basic_anim.drawBSAnimItem(self.keyer, 100, 0, 0, whole)
        return True

    def stop(self):
        self.keyer = None
        basic_anim.unloadImage(BEACH, self)
