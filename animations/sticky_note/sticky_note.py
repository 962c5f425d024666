"""Sticky note: a yellow note pinned in the top right corner of the picture, telling the others
that your microphone is off and to write in the chat. It swings in when started and then hangs
still with a slight tilt. Change MESSAGE below for a note of your own (two or three short lines
fit)."""
import math
import os

import basic_anim

NOTE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "note.png")
MESSAGE = "I'm muted\nplease write\nin the chat"
FONT = "DejaVu Sans"
WIDTH = 104.0            # the note's width on the picture
PIN_X, PIN_Y = 64.0, 10.0  # the pin in the note's picture, where it hangs from
RIGHT, TOP = 12.0, 6.0
TILT = 4.0               # degrees it hangs at in the end
SWING_FRAMES = 40
TEXT_BOX = (10.0, 22.0, 108.0, 80.0)  # where the words go, in the note's picture


class Animation:
    def __init__(self):
        basic_anim.loadImage(NOTE, self)
        self.width, self.height = basic_anim.getImgSize(NOTE)
        self.frame = 0

    def draw(self):
        self.frame += 1
        scale = WIDTH / self.width
        # A damped swing around the pin, settling at the tilt.
        t = min(self.frame, SWING_FRAMES) / float(SWING_FRAMES)
        angle = TILT + 24.0 * (1 - t) * math.cos(3 * math.pi * t)
        left = 320.0 - RIGHT - WIDTH
        pin_x, pin_y = PIN_X * scale, PIN_Y * scale
        note = basic_anim.calcMatrix(None, left, TOP, 0, self.width, self.height, scale, scale, 0,
                                     0, angle, pin_x, pin_y, 0, 0)
        basic_anim.drawImgAnimItem(NOTE, 100, 0, 1, 0, note, self)
        # The words turn with the note: the same rotation around the pin, as seen from the box.
        bx, by, bw, bh = TEXT_BOX
        text = basic_anim.calcMatrix(None, left + bx * scale, TOP + by * scale, 0, bw, bh, scale,
                                     scale, 0, 0, angle, pin_x - bx * scale, pin_y - by * scale,
                                     0, 0)
        basic_anim.drawTextAnimItem(MESSAGE, FONT, 15.0, (60, 50, 120), 1, 1, 1, 0, bw, bh, 100,
                                    0, 0, text, 0)
        return True

    def stop(self):
        basic_anim.unloadImage(NOTE, self)
