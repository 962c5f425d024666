"""Be right back: a card that covers the picture while you are away, with a steaming cup of
coffee and the words "Be right back". It fades in over half a second; stop the animation when you
are back and the picture returns."""
import math
import os

import basic_anim

FOLDER = os.path.dirname(os.path.abspath(__file__))
CARD = os.path.join(FOLDER, "card.png")
STEAM = os.path.join(FOLDER, "steam.png")
FONT = "DejaVu Sans"
TITLE = "Be right back"
FADE_FRAMES = 12
STEAM_RISE = 30  # frames a wisp of steam takes to rise and vanish


class Animation:
    def __init__(self):
        basic_anim.loadImage(CARD, self)
        basic_anim.loadImage(STEAM, self)
        self.card = basic_anim.getImgSize(CARD)
        self.steam = basic_anim.getImgSize(STEAM)
        self.frame = 0

    def draw(self):
        self.frame += 1
        fade = min(1.0, self.frame / float(FADE_FRAMES))
        card = basic_anim.calcMatrix(None, 0, 0, 0, self.card[0], self.card[1],
                                     320.0 / self.card[0], 240.0 / self.card[1],
                                     0, 0, 0, 0, 0, 0, 0)
        basic_anim.drawImgAnimItem(CARD, int(100 * fade), 0, 1, 0, card, self)
        # Two wisps of steam, half a rise apart, each rising from the cup and fading out.
        for offset in (0, STEAM_RISE // 2):
            t = ((self.frame + offset) % STEAM_RISE) / float(STEAM_RISE)
            alpha = int(fade * 80 * math.sin(math.pi * t))
            matrix = basic_anim.calcMatrix(None, 160, 52 - 18 * t, 1, self.steam[0],
                                           self.steam[1], 0.8, 0.8, 0, 0, 0, 0, 0, 0, 0)
            basic_anim.drawImgAnimItem(STEAM, alpha, 0, 1, 0, matrix, self)
        alpha = int(100 * fade)
        self._text(TITLE, 34.0, 1, (255, 255, 255), 132, 48, alpha)
        dots = "." * (1 + (self.frame // 10) % 3)
        self._text("Back in a moment" + dots, 15.0, 2, (200, 214, 240), 180, 24, alpha)
        return True

    def _text(self, text, size, style, colour, y, height, alpha):
        matrix = basic_anim.calcMatrix(None, 0, y, 0, 320, height, 1, 1, 0, 0, 0, 0, 0, 0, 0)
        basic_anim.drawTextAnimItem(text, FONT, size, colour, style, 1, 1, 0, 320, height, alpha,
                                    0, 0, matrix, 1)

    def stop(self):
        basic_anim.unloadImage(STEAM, self)
        basic_anim.unloadImage(CARD, self)
