"""Floating hearts: hearts of different sizes rise from the bottom of the picture, swaying from
side to side, and fade away near the top. They stay where they are on the screen whatever the
zoom, and keep coming until the animation is stopped."""
import math
import os
import random

import basic_anim

HEART = os.path.join(os.path.dirname(os.path.abspath(__file__)), "heart.png")
COUNT = 10        # hearts on the way at once
FADE_FROM = 90.0  # script units from the top where a heart begins to fade


class Heart:
    """One heart's path: where it starts, how fast it rises and how it sways."""

    def __init__(self, rng, first_delay):
        self.rng = rng
        self.restart(first_delay)

    def restart(self, delay):
        rng = self.rng
        self.x = rng.uniform(20.0, 300.0)
        self.size = rng.uniform(18.0, 40.0)
        self.speed = rng.uniform(2.2, 3.6)
        self.sway = rng.uniform(6.0, 16.0)
        self.phase = rng.uniform(0.0, 2 * math.pi)
        self.y = 240.0 + self.size + delay * self.speed  # starts below the bottom edge
        self.age = 0

    def step(self):
        self.age += 1
        self.y -= self.speed
        if self.y < -self.size:
            self.restart(self.rng.uniform(0.0, 20.0))

    def position(self):
        return self.x + self.sway * math.sin(self.phase + self.age / 9.0), self.y

    def alpha(self):
        return int(max(0.0, min(1.0, self.y / FADE_FROM)) * 90)


class Animation:
    def __init__(self):
        basic_anim.loadImage(HEART, self)
        self.width, self.height = basic_anim.getImgSize(HEART)
        rng = random.Random(14)  # the same pleasant pattern at every start
        self.hearts = [Heart(rng, i * 5.0) for i in range(COUNT)]

    def draw(self):
        for heart in self.hearts:
            heart.step()
            alpha = heart.alpha()
            if alpha <= 0 or heart.y > 240.0 + heart.size:
                continue
            x, y = heart.position()
            scale = heart.size / self.width
            tilt = 12.0 * math.sin(heart.phase + heart.age / 9.0 + 1.0)
            matrix = basic_anim.calcMatrix(None, x, y, 1, self.width, self.height, scale, scale,
                                           0, 0, tilt, 0, 0, 0, 0)
            basic_anim.drawImgAnimItem(HEART, alpha, 0, 1, 0, matrix, self)
        return True

    def stop(self):
        basic_anim.unloadImage(HEART, self)
