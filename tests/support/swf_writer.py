"""A small writer of uncompressed SWF 8 movies for tests and the bundled Flash animations.

It knows what these movies use: solid rectangles with alpha (DefineShape3), sprites with a frame
loop, placement with a name and a position (PlaceObject2), and ActionScript 2 bytecode (DoAction),
with an assembler for the few actions needed to register ExternalInterface callbacks that answer
and change what is drawn.

Run as a program it writes one of the named movies of MOVIES: swf_writer.py NAME OUTPUT.
"""
import struct
import sys

TWIPS = 20


class BitWriter:
    def __init__(self):
        self.bits = []

    def unsigned(self, value, count):
        if value < 0 or value >= (1 << count):
            raise ValueError(f"{value} does not fit in {count} bits")
        self.bits.extend((value >> (count - 1 - i)) & 1 for i in range(count))

    def signed(self, value, count):
        if not -(1 << (count - 1)) <= value < (1 << (count - 1)):
            raise ValueError(f"{value} does not fit in {count} signed bits")
        self.unsigned(value & ((1 << count) - 1), count)

    def to_bytes(self):
        bits = self.bits + [0] * (-len(self.bits) % 8)
        return bytes(
            sum(bit << (7 - i) for i, bit in enumerate(bits[n : n + 8]))
            for n in range(0, len(bits), 8)
        )


def signed_bits(*values):
    """Bits a signed field needs to hold every value."""
    return max(max(v.bit_length() for v in values) + 1, 2)


def rect(xmin, xmax, ymin, ymax):
    bits = BitWriter()
    count = signed_bits(xmin, xmax, ymin, ymax)
    bits.unsigned(count, 5)
    for value in (xmin, xmax, ymin, ymax):
        bits.signed(value, count)
    return bits.to_bytes()


def translate_matrix(x, y):
    bits = BitWriter()
    bits.unsigned(0, 1)  # no scale
    bits.unsigned(0, 1)  # no rotation
    count = signed_bits(x * TWIPS, y * TWIPS)
    bits.unsigned(count, 5)
    bits.signed(x * TWIPS, count)
    bits.signed(y * TWIPS, count)
    return bits.to_bytes()


def tag(code, body=b""):
    if len(body) < 0x3F:
        return struct.pack("<H", (code << 6) | len(body)) + body
    return struct.pack("<HI", (code << 6) | 0x3F, len(body)) + body


def cstring(text):
    return text.encode("utf-8") + b"\0"


def rectangle_shape(shape_id, width, height, rgba):
    """DefineShape3: a solid rectangle from (0, 0) to (width, height) pixels in one RGBA colour."""
    w, h = width * TWIPS, height * TWIPS
    body = struct.pack("<H", shape_id) + rect(0, w, 0, h)
    body += bytes([1, 0x00]) + bytes(rgba)  # one solid fill style
    body += bytes([0])  # no line styles
    records = BitWriter()
    records.unsigned(1, 4)  # fill style index bits
    records.unsigned(0, 4)  # line style index bits
    # Style change: move to (0, 0), fill style 1 on the left side.
    records.unsigned(0, 1)
    records.unsigned(0b00011, 5)  # StateFillStyle0 | StateMoveTo
    records.unsigned(1, 5)
    records.signed(0, 1)
    records.signed(0, 1)
    records.unsigned(1, 1)
    for dx, dy in ((w, 0), (0, h), (-w, 0), (0, -h)):
        count = signed_bits(dx, dy)
        records.unsigned(1, 1)  # edge
        records.unsigned(1, 1)  # straight
        records.unsigned(count - 2, 4)
        records.unsigned(0, 1)  # not a general line
        records.unsigned(1 if dx == 0 else 0, 1)  # vertical?
        records.signed(dy if dx == 0 else dx, count)
    records.unsigned(0, 6)  # end of shape
    return tag(32, body + records.to_bytes())


def place(depth, character=None, name=None, x=None, y=None, move=False):
    """PlaceObject2."""
    flags = (0x01 if move else 0) | (0x02 if character is not None else 0)
    flags |= (0x04 if x is not None else 0) | (0x20 if name else 0)
    body = bytes([flags]) + struct.pack("<H", depth)
    if character is not None:
        body += struct.pack("<H", character)
    if x is not None:
        body += translate_matrix(x, y)
    if name:
        body += cstring(name)
    return tag(26, body)


def show_frame():
    return tag(1)


def end():
    return tag(0)


def sprite(sprite_id, frames):
    """DefineSprite: each frame is a list of control tags, shown with ShowFrame; it loops."""
    body = struct.pack("<HH", sprite_id, len(frames))
    for frame in frames:
        body += b"".join(frame) + show_frame()
    return tag(39, body + end())


def do_action(code):
    return tag(12, code + b"\0")


# ActionScript 2 bytecode.


def action(code, payload=b""):
    if code < 0x80:
        return bytes([code])
    return bytes([code]) + struct.pack("<H", len(payload)) + payload


def push(*values):
    payload = b""
    for value in values:
        if value is None:
            payload += b"\x02"
        elif isinstance(value, bool):
            payload += b"\x05" + bytes([value])
        elif isinstance(value, int):
            payload += b"\x07" + struct.pack("<i", value)
        elif isinstance(value, str):
            payload += b"\x00" + cstring(value)
        else:
            raise TypeError(f"cannot push {value!r}")
    return action(0x96, payload)


GET_VARIABLE = action(0x1C)
GET_MEMBER = action(0x4E)
SET_MEMBER = action(0x4F)
CALL_METHOD = action(0x52)
POP = action(0x17)
ADD2 = action(0x47)
RETURN = action(0x3E)
STOP = action(0x07)


def define_function(params, body):
    """An anonymous function (pushed on the stack) with the given parameter names."""
    payload = cstring("") + struct.pack("<H", len(params))
    payload += b"".join(cstring(p) for p in params) + struct.pack("<H", len(body))
    return action(0x9B, payload) + body


def member_path(*names):
    """Pushes the object at a dotted path: _root.a.b."""
    code = push(names[0]) + GET_VARIABLE
    for name in names[1:]:
        code += push(name) + GET_MEMBER
    return code


def set_member(path, member, value):
    return member_path(*path) + push(member, value) + SET_MEMBER


def add_callback(name, function_code):
    """flash.external.ExternalInterface.addCallback(name, null, function)."""
    return (
        function_code
        + push(None, name, 3)
        + member_path("flash", "external", "ExternalInterface")
        + push("addCallback")
        + CALL_METHOD
        + POP
    )


def movie(width, height, body_tags, background=(0, 0, 0), frame_rate=24, frame_count=1):
    tags = tag(69, struct.pack("<I", 0))  # FileAttributes: ActionScript 2, local file access
    tags += tag(9, bytes(background))
    tags += body_tags + end()
    header = rect(0, width * TWIPS, 0, height * TWIPS)
    header += struct.pack("<HH", frame_rate << 8, frame_count)
    size = 8 + len(header) + len(tags)
    return b"FWS" + bytes([8]) + struct.pack("<I", size) + header + tags


# The named movies.


def signal_movie():
    """160 x 120. A red rectangle at half alpha (left half, 80 x 120); a green flag (right top,
    80 x 60, opaque), hidden until the callback show(text) is called, which answers
    "shown " + text; hide() hides it again and answers "hidden"; count() answers the number of
    calls so far as a number; quiet() answers nothing. A 20 x 20 blue square runs in a loop of
    four frames along the bottom right quarter."""
    tags = rectangle_shape(1, 80, 120, (255, 0, 0, 128))
    tags += rectangle_shape(2, 80, 60, (0, 255, 0, 255))
    tags += rectangle_shape(3, 20, 20, (0, 0, 255, 255))
    tags += sprite(4, [[place(1, 3, x=0, y=0)]] + [[place(1, x=20 * i, y=0, move=True)] for i in (1, 2, 3)])
    tags += sprite(5, [[place(1, 2, x=0, y=0)]])
    tags += place(1, 1, name="box", x=0, y=0)
    tags += place(2, 5, name="flag", x=80, y=0)
    tags += place(3, 4, name="runner", x=80, y=90)
    show = (
        set_member(["_root", "flag"], "_visible", True)
        + count_call()
        + push("shown ")
        + push("text")
        + GET_VARIABLE
        + ADD2
        + RETURN
    )
    hide = set_member(["_root", "flag"], "_visible", False) + count_call() + push("hidden") + RETURN
    count = member_path("_root", "calls") + RETURN
    quiet = count_call()
    script = set_member(["_root", "flag"], "_visible", False)
    script += member_path("_root") + push("calls", 0) + SET_MEMBER
    script += add_callback("show", define_function(["text"], show))
    script += add_callback("hide", define_function([], hide))
    script += add_callback("count", define_function([], count))
    script += add_callback("quiet", define_function([], quiet))
    tags += do_action(script) + show_frame()
    return movie(160, 120, tags)


def count_call():
    """_root.calls = _root.calls + 1."""
    return member_path("_root") + push("calls") + member_path("_root", "calls") + push(1) + ADD2 + SET_MEMBER


def ticker_movie():
    """320 x 240, for the bundled animation flash_ticker: a dark band at alpha 160 along the
    bottom (y 200..240) and a yellow block running across it in a loop of eight frames."""
    tags = rectangle_shape(1, 320, 40, (0, 0, 0, 160))
    tags += rectangle_shape(2, 40, 20, (255, 210, 0, 255))
    tags += sprite(3, [[place(1, 2, x=0, y=0)]] + [[place(1, x=40 * i, y=0, move=True)] for i in range(1, 8)])
    tags += place(1, 1, name="band", x=0, y=200)
    tags += place(2, 3, name="runner", x=0, y=210)
    return movie(320, 240, tags + show_frame(), frame_rate=12)


def traffic_light_movie():
    """320 x 240, for the bundled animation flash_traffic_light: a grey housing (alpha 200) in the
    top right corner with three lamps, red, yellow and green from the top; only one is lit. The
    callback light(n) lights lamp n (0..2) alone and answers "lamp " + n."""
    tags = rectangle_shape(1, 40, 110, (40, 40, 40, 200))
    colours = [(230, 30, 30, 255), (250, 200, 0, 255), (30, 200, 60, 255)]
    for i, colour in enumerate(colours):
        tags += rectangle_shape(2 + i, 30, 30, colour)
        tags += sprite(10 + i, [[place(1, 2 + i, x=0, y=0)]])
    tags += place(1, 1, name="housing", x=272, y=8)
    for i in range(3):
        tags += place(2 + i, 10 + i, name=f"lamp{i}", x=277, y=13 + 35 * i)
    hide_all = b"".join(set_member(["_root", f"lamp{i}"], "_visible", False) for i in range(3))
    light = (
        hide_all
        + push("_root")
        + GET_VARIABLE
        + push("lamp")
        + push("n")
        + GET_VARIABLE
        + ADD2
        + GET_MEMBER
        + push("_visible", True)
        + SET_MEMBER
        + push("lamp ")
        + push("n")
        + GET_VARIABLE
        + ADD2
        + RETURN
    )
    script = hide_all + set_member(["_root", "lamp0"], "_visible", True)
    script += add_callback("light", define_function(["n"], light))
    return movie(320, 240, tags + do_action(script) + show_frame())


MOVIES = {"signal": signal_movie, "ticker": ticker_movie, "traffic_light": traffic_light_movie}


def main(argv):
    if len(argv) != 3 or argv[1] not in MOVIES:
        sys.stderr.write(f"usage: swf_writer.py {{{','.join(MOVIES)}}} OUTPUT\n")
        return 2
    data = MOVIES[argv[1]]()
    with open(argv[2] + ".tmp", "wb") as out:
        out.write(data)
    import os

    os.replace(argv[2] + ".tmp", argv[2])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
