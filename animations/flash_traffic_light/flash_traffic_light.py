"""Traffic light: a Flash movie with a traffic light in the top right corner. The script changes
the light every two seconds through the movie's ExternalInterface function light(n), and writes
the movie's answer to the trace. Until the movie is up, or without the Flash Player, the call
fails and the light is tried again on the next frame."""
import os

import basic_anim

FOLDER = os.path.dirname(os.path.abspath(__file__))
MOVIE = os.path.join(FOLDER, "movie.swf")
FRAMES_PER_LIGHT = 60  # two seconds at 30 frames a second
# The lamps in turn: red, green, yellow.
SEQUENCE = (0, 2, 1)


def light_request(lamp):
    return ('<invoke name="light" returntype="xml"><arguments><number>%d</number></arguments>'
            "</invoke>" % lamp)


class Animation:
    def __init__(self):
        basic_anim.loadFlash(MOVIE, self)
        self.frame = 0
        self.step = 0
        self.shown = None  # the lamp the movie last confirmed
        self.answer = None

    def draw(self):
        self.frame += 1
        wanted = SEQUENCE[(self.frame // FRAMES_PER_LIGHT) % len(SEQUENCE)]
        if wanted != self.shown:
            try:
                self.answer = basic_anim.callFlashFunction(MOVIE, self, light_request(wanted))
                self.shown = wanted
                basic_anim.myTrace("traffic light: " + self.answer)
            except OSError:
                pass  # the movie is not up yet: again on the next frame
        matrix = basic_anim.calcMatrix(None, 0, 0, 0, 320, 240, 1, 1, 0, 0, 0, 0, 0, 0, 0)
        basic_anim.drawFlashAnimItem(MOVIE, 100, 0, 1, matrix, self)
        return True

    def stop(self):
        basic_anim.unloadFlash(MOVIE, self)
