"""Slideshow: postcards of four places take turns in a white frame in the bottom right corner of
the picture, each for three seconds (at 30 frames a second), with a soft cross-fade between
them. It stays where it is on the screen whatever the zoom."""
import os

import basic_anim

FOLDER = os.path.dirname(os.path.abspath(__file__))
CARDS = [os.path.join(FOLDER, "card_%s.png" % name)
         for name in ("sunset", "mountains", "city", "forest")]
WHITE = os.path.join(FOLDER, "frame.png")
SHOW_FRAMES = 90   # frames each postcard is shown
FADE_FRAMES = 15   # the last frames of each, fading into the next
WIDTH = 112.0      # the postcard's width on the picture (its height follows)
BORDER = 4.0
RIGHT, BOTTOM = 10.0, 10.0
TILT = -4.0        # degrees


class Animation:
    def __init__(self):
        for name in CARDS + [WHITE]:
            basic_anim.loadImage(name, self)
        self.card = basic_anim.getImgSize(CARDS[0])
        self.white = basic_anim.getImgSize(WHITE)
        self.frame = 0

    def _matrix(self, size, width, height):
        """Places a picture of `size` as a width x height box on the tilted frame's centre."""
        scale_x, scale_y = width / size[0], height / size[1]
        card_height = WIDTH * self.card[1] / self.card[0]
        cx = 320.0 - RIGHT - BORDER - WIDTH / 2
        cy = 240.0 - BOTTOM - BORDER - card_height / 2
        return basic_anim.calcMatrix(None, cx, cy, 1, size[0], size[1], scale_x, scale_y, 0, 0,
                                     TILT, 0, 0, 0, 0)

    def draw(self):
        self.frame += 1
        height = WIDTH * self.card[1] / self.card[0]
        frame = self._matrix(self.white, WIDTH + 2 * BORDER, height + 2 * BORDER)
        basic_anim.drawImgAnimItem(WHITE, 100, 0, 1, 0, frame, self)
        shown, into = divmod(self.frame - 1, SHOW_FRAMES)
        current = CARDS[shown % len(CARDS)]
        basic_anim.drawImgAnimItem(current, 100, 0, 1, 0,
                                   self._matrix(self.card, WIDTH, height), self)
        fade_from = SHOW_FRAMES - FADE_FRAMES
        if into >= fade_from:
            following = CARDS[(shown + 1) % len(CARDS)]
            alpha = int(100 * (into - fade_from + 1) / float(FADE_FRAMES + 1))
            basic_anim.drawImgAnimItem(following, alpha, 0, 1, 0,
                                       self._matrix(self.card, WIDTH, height), self)
        return True

    def stop(self):
        for name in CARDS + [WHITE]:
            basic_anim.unloadImage(name, self)
