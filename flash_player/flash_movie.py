"""A Flash animation made with the pack creator: plays movie.swf over the whole picture, in a
loop, until the user stops it."""
import os

import basic_anim

FOLDER = os.path.dirname(os.path.abspath(__file__))
MOVIE = os.path.join(FOLDER, "movie.swf")


class Animation:
    def __init__(self):
        # Without the Flash Player this asks for it to be installed; drawing then shows nothing.
        basic_anim.loadFlash(MOVIE, self)

    def draw(self):
        matrix = basic_anim.calcMatrix(None, 0, 0, 0, 320, 240, 1, 1, 0, 0, 0, 0, 0, 0, 0)
        basic_anim.drawFlashAnimItem(MOVIE, 100, 0, 1, matrix, self)
        return True

    def stop(self):
        basic_anim.unloadFlash(MOVIE, self)
