"""A speech bubble: a comic bubble saying "Hi there!" beside the user's head. With face tracking
on it follows the face and grows and shrinks with it; it sits to the right of the head, or to the
left when there is no room on the right. With face tracking off it sits beside the middle of the
picture."""
import os

import basic_anim

BUBBLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "bubble.png")
TEXT = "Hi there!"
FONT = "DejaVu Sans"
RESTING_FACE = (120.0, 50.0, 80.0, 100.0)  # where the face is taken to be without tracking
SIZE_OF_FACE = 1.4   # the bubble's width, in face widths
TEXT_BOX = (6.0, 4.0, 148.0, 70.0)  # the body of the bubble in its picture, without the tail
GLIDE = 0.3          # share of the remaining way travelled each frame


class Animation:
    def __init__(self):
        basic_anim.loadImage(BUBBLE, self)
        self.width, self.height = basic_anim.getImgSize(BUBBLE)
        self.place = None

    def _face(self):
        if basic_anim.isFaceTrackingActive():
            return basic_anim.getSlowFaceLocation()
        return RESTING_FACE

    def _target(self):
        """The bubble's top left corner, its scale and whether it is mirrored (on the left)."""
        x, y, w, h = self._face()
        zx, zy, zw, zh = basic_anim.getCalculatedZoom()
        # As wide as a face and a half, but never more than half of what is shown.
        width = min(max(w, 20.0) * SIZE_OF_FACE, zw * 0.45)
        scale = width / self.width
        height = self.height * scale
        top = max(zy, y - height * 0.55)
        room_right = zx + zw - (x + w * 0.85)
        room_left = x + w * 0.15 - zx
        mirrored = 1 if room_right < width and room_left > room_right else 0
        left = x + w * 0.15 - width if mirrored else x + w * 0.85
        left = min(max(left, zx), zx + zw - width)
        return left, top, scale, mirrored

    def draw(self):
        x, y, scale, mirrored = self._target()
        if self.place is None or self.place[3] != mirrored:
            self.place = (x, y, scale, mirrored)
        else:
            self.place = tuple(p + (t - p) * GLIDE for p, t in zip(self.place[:3], (x, y, scale)))
            self.place += (mirrored,)
        x, y, scale, mirrored = self.place
        bubble = basic_anim.calcMatrix(None, x, y, 0, self.width, self.height, scale, scale,
                                       0, 0, 0, 0, 0, mirrored, 0)
        basic_anim.drawImgAnimItem(BUBBLE, 100, 1, 1, 0, bubble, self)
        # The words in the bubble's body, scaled with it (the text box is in picture units).
        bx, by, bw, bh = TEXT_BOX
        if mirrored:
            bx = self.width - bx - bw
        text = basic_anim.calcMatrix(None, x + bx * scale, y + by * scale, 0, bw, bh, scale,
                                     scale, 0, 0, 0, 0, 0, 0, 0)
        basic_anim.drawTextAnimItem(TEXT, FONT, 26.0, (28, 36, 48), 1, 1, 1, 0, bw, bh, 100, 1, 0,
                                    text, 0)
        return True

    def stop(self):
        basic_anim.unloadImage(BUBBLE, self)
