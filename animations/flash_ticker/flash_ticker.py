"""Ticker: a Flash movie over the whole picture, a dark band along the bottom with a yellow block
running across it, in a loop until the user stops it. Without the Flash Player, starting it asks
for the player to be installed and nothing is drawn."""
import os

import basic_anim

FOLDER = os.path.dirname(os.path.abspath(__file__))
MOVIE = os.path.join(FOLDER, "movie.swf")


class Animation:
    def __init__(self):
        basic_anim.loadFlash(MOVIE, self)

    def draw(self):
        # The movie covers the whole picture at the frame's size; the matrix is not used.
        matrix = basic_anim.calcMatrix(None, 0, 0, 0, 320, 240, 1, 1, 0, 0, 0, 0, 0, 0, 0)
        basic_anim.drawFlashAnimItem(MOVIE, 100, 0, 1, matrix, self)
        return True

    def stop(self):
        basic_anim.unloadFlash(MOVIE, self)
