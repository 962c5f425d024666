"""Snowfall: snowflakes drift down over the picture, turning as they fall, and a bank of snow
rises along the bottom edge in the first seconds. The flakes nearer the camera are larger and
faster. Everything stays where it is on the screen whatever the zoom."""
import math
import os
import random

import basic_anim

FOLDER = os.path.dirname(os.path.abspath(__file__))
FLAKE = os.path.join(FOLDER, "snowflake.png")
BANK = os.path.join(FOLDER, "snowbank.png")
COUNT = 40
BANK_HEIGHT = 26.0
BANK_RISE = 60  # frames the bank takes to rise


class Flake:
    def __init__(self, rng):
        self.rng = rng
        self.reset(rng.uniform(-240.0, 240.0))

    def reset(self, y):
        rng = self.rng
        depth = rng.random()  # 0 far away, 1 near the camera
        self.size = 6.0 + 14.0 * depth
        self.speed = 0.8 + 1.8 * depth
        self.x = rng.uniform(0.0, 320.0)
        self.y = y
        self.drift = rng.uniform(0.3, 1.0)
        self.phase = rng.uniform(0.0, 2 * math.pi)
        self.spin = rng.uniform(-3.0, 3.0)
        self.alpha = int(55 + 45 * depth)

    def step(self, frame):
        self.y += self.speed
        self.x += self.drift * math.sin(self.phase + frame / 20.0)
        if self.y > 240.0 + self.size:
            self.reset(-self.size)


class Animation:
    def __init__(self):
        basic_anim.loadImage(FLAKE, self)
        basic_anim.loadImage(BANK, self)
        self.flake = basic_anim.getImgSize(FLAKE)
        self.bank = basic_anim.getImgSize(BANK)
        rng = random.Random(3)
        self.flakes = sorted((Flake(rng) for _ in range(COUNT)), key=lambda f: f.size)
        self.frame = 0

    def draw(self):
        self.frame += 1
        for flake in self.flakes:
            flake.step(self.frame)
            if flake.y < -flake.size:
                continue
            scale = flake.size / self.flake[0]
            matrix = basic_anim.calcMatrix(None, flake.x % 320.0, flake.y, 1, self.flake[0],
                                           self.flake[1], scale, scale, 0, 0,
                                           flake.spin * self.frame, 0, 0, 0, 0)
            basic_anim.drawImgAnimItem(FLAKE, flake.alpha, 0, 1, 0, matrix, self)
        rise = min(1.0, self.frame / float(BANK_RISE))
        top = 240.0 - BANK_HEIGHT * rise
        bank = basic_anim.calcMatrix(None, 0, top, 0, self.bank[0], self.bank[1],
                                     320.0 / self.bank[0], BANK_HEIGHT / self.bank[1],
                                     0, 0, 0, 0, 0, 0, 0)
        basic_anim.drawImgAnimItem(BANK, 100, 0, 1, 0, bank, self)
        return True

    def stop(self):
        basic_anim.unloadImage(BANK, self)
        basic_anim.unloadImage(FLAKE, self)
