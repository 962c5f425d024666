"""Rainbow sparkles: a rainbow fades in across the top of the picture while sparkles twinkle
around it, each growing, turning and fading at its own pace. Everything stays where it is on the
screen whatever the zoom."""
import math
import os
import random

import basic_anim

FOLDER = os.path.dirname(os.path.abspath(__file__))
RAINBOW = os.path.join(FOLDER, "rainbow.png")
SPARKLE = os.path.join(FOLDER, "sparkle.png")
FADE_FRAMES = 20
SPARKLES = 14
RAINBOW_HEIGHT = 104.0  # the arc spans the top of the picture, over the head
TWINKLE = 24  # frames from one sparkle's appearance to its vanishing


class Sparkle:
    """One sparkle: it appears at a random spot, swells, turns and vanishes, then moves on."""

    def __init__(self, rng, age):
        self.rng = rng
        self.age = age
        self.move()

    def move(self):
        self.x = self.rng.uniform(10.0, 310.0)
        self.y = self.rng.uniform(6.0, 120.0)
        self.size = self.rng.uniform(14.0, 30.0)

    def step(self):
        self.age += 1
        if self.age >= TWINKLE:
            self.age = 0
            self.move()

    def strength(self):
        return math.sin(math.pi * self.age / float(TWINKLE))


class Animation:
    def __init__(self):
        basic_anim.loadImage(RAINBOW, self)
        basic_anim.loadImage(SPARKLE, self)
        self.rainbow = basic_anim.getImgSize(RAINBOW)
        self.sparkle = basic_anim.getImgSize(SPARKLE)
        rng = random.Random(7)
        self.sparkles = [Sparkle(rng, (i * TWINKLE) // SPARKLES) for i in range(SPARKLES)]
        self.frame = 0

    def draw(self):
        self.frame += 1
        fade = min(1.0, self.frame / float(FADE_FRAMES))
        rainbow = basic_anim.calcMatrix(None, 0, 0, 0, self.rainbow[0], self.rainbow[1],
                                        320.0 / self.rainbow[0], RAINBOW_HEIGHT / self.rainbow[1],
                                        0, 0, 0, 0, 0, 0, 0)
        basic_anim.drawImgAnimItem(RAINBOW, int(100 * fade), 0, 1, 0, rainbow, self)
        for sparkle in self.sparkles:
            sparkle.step()
            strength = sparkle.strength()
            if strength <= 0.05:
                continue
            scale = sparkle.size * (0.4 + 0.6 * strength) / self.sparkle[0]
            matrix = basic_anim.calcMatrix(None, sparkle.x, sparkle.y, 1, self.sparkle[0],
                                           self.sparkle[1], scale, scale, 0, 0,
                                           sparkle.age * 4.0, 0, 0, 0, 0)
            basic_anim.drawImgAnimItem(SPARKLE, int(100 * fade * strength), 0, 1, 0, matrix,
                                       self)
        return True

    def stop(self):
        basic_anim.unloadImage(SPARKLE, self)
        basic_anim.unloadImage(RAINBOW, self)
