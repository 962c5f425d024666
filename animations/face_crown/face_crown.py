"""A crown that sits on the user's head and follows the face.

With face tracking on, the crown is placed on the tracker's slow face rectangle and follows the
zoom; with face tracking off it sits at the top of the picture.
"""
import os

import basic_anim

CROWN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "crown.png")


class Animation:
    def __init__(self):
        basic_anim.loadImage(CROWN, self)
        self.width, self.height = basic_anim.getImgSize(CROWN)

    def draw(self):
        if basic_anim.isFaceTrackingActive():
            x, y, w, h = basic_anim.getSlowFaceLocation()
        else:
            x, y, w, h = 120.0, 40.0, 80.0, 100.0
        scale = w / self.width
        # The crown's centre, a little above the top of the face.
        cx = x + w / 2
        cy = y - self.height * scale * 0.35
        matrix = basic_anim.calcMatrix(None, cx, cy, 1, self.width, self.height, scale, scale,
                                       0, 0, 0, 0, 0, 0, 0)
        basic_anim.drawImgAnimItem(CROWN, 100, 1, 1, 0, matrix, self)
        return True

    def stop(self):
        basic_anim.unloadImage(CROWN, self)
