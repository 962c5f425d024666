"""A crown that sits on the user's head and follows the face.

With face tracking on, the crown glides onto the face that the tracker finds in each frame and
follows the zoom; with face tracking off, or while no face is found, it sits at the top of the
picture.
"""
import os

import basic_anim

CROWN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "crown.png")
RESTING = (120.0, 40.0, 80.0, 100.0)  # where the head is assumed to be without a face
GLIDE = 0.3  # share of the remaining way travelled each frame


def found_face():
    """The tracker's face of this frame, or None while it has found none (it then reports the
    whole picture)."""
    if not basic_anim.isFaceTrackingActive():
        return None
    x, y, w, h = basic_anim.getFastFaceLocation()
    if w > 0.8 * 320 and h > 0.8 * 240:
        return None
    return (x, y, w, h)


class Animation:
    def __init__(self):
        basic_anim.loadImage(CROWN, self)
        self.width, self.height = basic_anim.getImgSize(CROWN)
        self.head = RESTING

    def draw(self):
        target = found_face() or RESTING
        self.head = tuple(r + (t - r) * GLIDE for r, t in zip(self.head, target))
        x, y, w, h = self.head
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
