"""Now playing: what the user's media player plays, on a plate at the top of the picture, with a
note before it. The plate fades in when a track starts and out when the music stops; a text too
long for the plate ends in an ellipsis."""
import os

import basic_anim

PLATE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "plate.png")
FONT = "DejaVu Sans"
TOP = 8.0
NOTE_WIDTH = 30.0
TEXT_SIZE, NOTE_SIZE = 13.0, 20.0
ASK_EVERY = 10  # frames between two questions to the players
FADE_FRAMES = 8


class Animation:
    def __init__(self):
        basic_anim.loadImage(PLATE, self)
        self.width, self.height = basic_anim.getImgSize(PLATE)
        self.frame = 0
        self.text = ""
        self.shown = ""  # the text on the plate, kept while it fades out
        self.alpha = 0.0

    def draw(self):
        if self.frame % ASK_EVERY == 0:
            self.text = basic_anim.nowplaying()
            if self.text:
                self.shown = self.text
        self.frame += 1
        step = 100.0 / FADE_FRAMES
        self.alpha = min(100.0, self.alpha + step) if self.text else max(0.0, self.alpha - step)
        if self.alpha <= 0:
            return True
        alpha = int(self.alpha)
        left = (320.0 - self.width) / 2
        plate = basic_anim.calcMatrix(None, left, TOP, 0, self.width, self.height, 1, 1,
                                      0, 0, 0, 0, 0, 0, 0)
        basic_anim.drawImgAnimItem(PLATE, alpha, 0, 1, 0, plate, self)
        note = basic_anim.calcMatrix(None, left, TOP, 0, NOTE_WIDTH, self.height, 1, 1,
                                     0, 0, 0, 0, 0, 0, 0)
        basic_anim.drawTextAnimItem(u"\u266b", FONT, NOTE_SIZE, (255, 210, 90), 1, 1, 1, 0,
                                    NOTE_WIDTH, self.height, alpha, 0, 0, note, 1)
        box = self.width - NOTE_WIDTH - 8
        text = basic_anim.calcMatrix(None, left + NOTE_WIDTH, TOP, 0, box, self.height, 1, 1,
                                     0, 0, 0, 0, 0, 0, 0)
        # Bold, near, centred vertically, ellipsis at a character when it does not fit.
        basic_anim.drawTextAnimItem(self.shown, FONT, TEXT_SIZE, (255, 255, 255), 1, 0, 1, 3,
                                    box, self.height, alpha, 0, 0, text, 1)
        return True

    def stop(self):
        basic_anim.unloadImage(PLATE, self)
