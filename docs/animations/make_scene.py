"""Writes the scene the animation pictures in docs/animations are made from: a room with a
head-and-shoulders figure that enters from the left and stops in the middle (320 x 240, 4:2:0
Y4M, 25 frames per second)."""
import sys

W, H, FRAMES = 320, 240, 60


def yuv(r, g, b):
    y = 16 + (66 * r + 129 * g + 25 * b + 128) // 256
    u = 128 + (-38 * r - 74 * g + 112 * b + 128) // 256
    v = 128 + (112 * r - 94 * g - 18 * b + 128) // 256
    return y, u, v


WALL, FLOOR, FRAME, PICTURE = yuv(196, 184, 160), yuv(120, 90, 60), yuv(90, 60, 30), yuv(70, 130, 170)
SKIN, SHIRT, EYE, HAIR = yuv(232, 190, 160), yuv(40, 90, 170), yuv(30, 30, 40), yuv(80, 50, 30)


def colour_at(x, y, cx):
    cy = 100
    # head with hair and eyes
    dx, dy = (x - cx) / 32.0, (y - cy) / 40.0
    if dx * dx + dy * dy < 1:
        if y < cy - 22 and dx * dx + dy * dy > 0.35:
            return HAIR
        for ex in (cx - 12, cx + 12):
            if (x - ex) ** 2 + (y - (cy - 6)) ** 2 < 16:
                return EYE
        return SKIN
    # shoulders
    sx, sy = (x - cx) / 75.0, (y - 205) / 70.0
    if y > 138 and sx * sx + sy * sy < 1:
        return SHIRT
    if 200 <= x < 280 and 30 <= y < 90:
        return PICTURE if (206 <= x < 274 and 36 <= y < 84) else FRAME
    return FLOOR if y > 200 else WALL


def main(path):
    with open(path, "wb") as out:
        out.write(b"YUV4MPEG2 W%d H%d F25:1 Ip A1:1 C420jpeg\n" % (W, H))
        for f in range(FRAMES):
            cx = None if f < 8 else min(-40 + 8 * (f - 8), 150)
            ys, us, vs = bytearray(W * H), bytearray(W * H // 4), bytearray(W * H // 4)
            for y in range(H):
                for x in range(W):
                    c = colour_at(x, y, cx) if cx is not None else (FLOOR if y > 200 else (
                        (PICTURE if (206 <= x < 274 and 36 <= y < 84) else FRAME)
                        if (200 <= x < 280 and 30 <= y < 90) else WALL))
                    ys[y * W + x] = c[0]
                    if x % 2 == 0 and y % 2 == 0:
                        us[(y // 2) * (W // 2) + x // 2] = c[1]
                        vs[(y // 2) * (W // 2) + x // 2] = c[2]
            out.write(b"FRAME\n" + bytes(ys) + bytes(us) + bytes(vs))


if __name__ == "__main__":
    main(sys.argv[1])
