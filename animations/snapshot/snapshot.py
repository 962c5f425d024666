"""A snapshot effect: a white flash, then the photo just taken shrinks into the bottom left
corner in a white border, stays there for a while and the animation ends by itself."""
import os

import basic_anim

WHITE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "white.png")
FLASH_FRAMES = 8      # the flash fades out over these frames
SHRINK_FRAMES = 20    # the photo shrinks over these frames
LAST_FRAME = 75       # the animation ends after this frame
PHOTO_SCALE = 0.3     # the photo's final size, of the whole picture
PHOTO_X, PHOTO_Y = 12.0, 150.0
BORDER = 4.0


class Animation:
    def __init__(self):
        basic_anim.loadImage(WHITE, self)
        self.white = basic_anim.getImgSize(WHITE)
        self.photo = None
        self.frame = 0

    def _draw_white(self, x, y, w, h, alpha, angle=0.0):
        matrix = basic_anim.calcMatrix(None, x, y, 0, self.white[0], self.white[1],
                                       w / self.white[0], h / self.white[1], 0, 0, angle, 0, 0,
                                       0, 0)
        basic_anim.drawImgAnimItem(WHITE, alpha, 0, 0, 0, matrix, self)

    def draw(self):
        self.frame += 1
        if self.photo is None:
            # The whole zoomed picture, as the user sees it, at its own size.
            self.photo = basic_anim.createSnapAnimItem((0, 0, 320, 240), 1.0, 1.0, 1)
        t = min(1.0, (self.frame - 1) / float(SHRINK_FRAMES))
        scale = 1.0 - (1.0 - PHOTO_SCALE) * t
        x, y = PHOTO_X * t, PHOTO_Y * t
        angle = -6.0 * t
        w, h = 320.0 * scale, 240.0 * scale
        if t > 0:
            self._draw_white(x - BORDER, y - BORDER, w + 2 * BORDER, h + 2 * BORDER, 100, angle)
        matrix = basic_anim.calcMatrix(None, x, y, 0, 320, 240, scale, scale, 0, 0, angle, 0, 0,
                                       0, 0)
        basic_anim.drawSnapAnimItem(self.photo, 100, 0, 1, matrix)
        if self.frame <= FLASH_FRAMES:
            self._draw_white(0, 0, 320, 240, int(100 * (1 - (self.frame - 1) / FLASH_FRAMES)))
        return self.frame < LAST_FRAME

    def stop(self):
        if self.photo is not None:
            basic_anim.releaseSnapAnimItem(self.photo)
            self.photo = None
        basic_anim.unloadImage(WHITE, self)
