"""A zoom-only animation: brings the picture close onto the face (or onto its centre while face
tracking is off), gliding there smoothly; it draws nothing of its own."""
import basic_anim

CLOSENESS = 2.0   # how much closer than the whole picture
GLIDE = 0.15      # share of the remaining way travelled each frame


class Animation:
    def __init__(self):
        self.rect = None

    def _target(self):
        w, h = 320.0 / CLOSENESS, 240.0 / CLOSENESS
        fx, fy, fw, fh = basic_anim.getFastFaceLocation()
        if basic_anim.isFaceTrackingActive() and (fw < 0.8 * 320 or fh < 0.8 * 240):
            cx, cy = fx + fw / 2, fy + fh / 2  # the face found in this frame
        else:
            cx, cy = 160.0, 120.0
        x = min(max(cx - w / 2, 0.0), 320.0 - w)
        y = min(max(cy - h / 2, 0.0), 240.0 - h)
        return (x, y, w, h)

    def zoom(self):
        target = self._target()
        if self.rect is None:
            self.rect = (0.0, 0.0, 320.0, 240.0)
        self.rect = tuple(r + (t - r) * GLIDE for r, t in zip(self.rect, target))
        return self.rect

    def draw(self):
        return True
