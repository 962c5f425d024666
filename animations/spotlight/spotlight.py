"""Spotlight: the picture darkens around you, as if a spotlight shone on your face. With face
tracking on, the light follows the face and widens and narrows with it; with face tracking off
it shines on the middle of the picture."""
import os

import basic_anim

VEIL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "veil.png")
RESTING_FACE = (115.0, 45.0, 90.0, 110.0)  # where the face is taken to be without tracking
OPENING = 19.0    # the radius of the veil's clear middle, in its picture's pixels
LIGHT_OF_FACE = 0.6  # the clear middle's radius on the picture, in face heights
GLIDE = 0.25
FADE_FRAMES = 15


class Animation:
    def __init__(self):
        basic_anim.loadImage(VEIL, self)
        self.width, self.height = basic_anim.getImgSize(VEIL)
        self.place = None
        self.frame = 0

    def _target(self):
        if basic_anim.isFaceTrackingActive():
            x, y, w, h = basic_anim.getSlowFaceLocation()
        else:
            x, y, w, h = RESTING_FACE
        # A face taller than half the picture is the tracker still settling: the light stays a
        # spotlight.
        return x + w / 2, y + h / 2, min(max(h, 40.0), 120.0) * LIGHT_OF_FACE / OPENING

    def draw(self):
        self.frame += 1
        target = self._target()
        if self.place is None:
            self.place = target
        self.place = tuple(p + (t - p) * GLIDE for p, t in zip(self.place, target))
        cx, cy, scale = self.place
        # Never so small that the veil's edge shows inside the picture.
        scale = max(scale, 2 * max(cx, 320.0 - cx) / self.width,
                    2 * max(cy, 240.0 - cy) / self.height)
        matrix = basic_anim.calcMatrix(None, cx, cy, 1, self.width, self.height, scale, scale,
                                       0, 0, 0, 0, 0, 0, 0)
        fade = min(1.0, self.frame / float(FADE_FRAMES))
        basic_anim.drawImgAnimItem(VEIL, int(100 * fade), 1, 1, 0, matrix, self)
        return True

    def stop(self):
        basic_anim.unloadImage(VEIL, self)
