"""A second, deliberately plain implementation of the per-frame pipeline.

Written from the description of the frame filters and the face tracker alone, without looking at
the C++ code, so that zorvik-render's output can be checked byte for byte against it. Speed does
not matter here: frames are small and every step is spelled out the way the algorithms read.
"""

import math

U32 = 0xFFFFFFFF

FRAME_SIZES = [(128, 96), (160, 120), (176, 144), (224, 168), (240, 180), (320, 240), (352, 288),
               (400, 300), (432, 240), (480, 360), (512, 288), (560, 420), (640, 360), (640, 480),
               (704, 576), (864, 480), (960, 720), (1024, 576), (1280, 960)]


class Format:
    def __init__(self, length, width, height, layout):
        self.length, self.width, self.height, self.layout = length, width, height, layout


FORMAT_TABLE = ([Format(w * h * 3, w, h, 0) for w, h in FRAME_SIZES] +
                [Format(w * h * 3 // 2, w, h, 1) for w, h in FRAME_SIZES])


def find_format(length):
    for row in FORMAT_TABLE:
        if row.length == length:
            return row
    return None


def offset(fmt, x, y, component):
    w, h = fmt.width, fmt.height
    if fmt.layout == 0:
        return ((h - 1 - y) * w + x) * 3 + component
    if fmt.layout == 1:
        if component == 0:
            return y * w + x
        if component == 1:
            return w * h + (y // 2) * (w // 2) + x // 2
        if component == 2:
            return w * h + (w * h) // 4 + (y // 2) * (w // 2) + x // 2
        return 0
    return y * w + x  # layout 2: maps, one grey byte per cell


def clamp(v, lo=0, hi=255):
    return lo if v < lo else hi if v > hi else v


def yuv_to_rgb(y, u, v):
    c, d, e = y - 16, u - 128, v - 128
    return (clamp((298 * c + 409 * e + 128) >> 8), clamp((298 * c - 100 * d - 208 * e + 128) >> 8),
            clamp((298 * c + 516 * d + 128) >> 8))


def rgb_to_yuv(r, g, b):
    return (((66 * r + 129 * g + 25 * b + 128) >> 8) + 16,
            ((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128,
            ((112 * r - 94 * g - 18 * b + 128) >> 8) + 128)


# --- conversions of the render tool's input and output ---

def planar420_to_bgr_bottom_up(picture, w, h):
    out = bytearray(w * h * 3)
    u0, v0 = w * h, w * h + (w // 2) * (h // 2)
    for y in range(h):
        row = (h - 1 - y) * w * 3
        for x in range(w):
            ci = (y // 2) * (w // 2) + x // 2
            r, g, b = yuv_to_rgb(picture[y * w + x], picture[u0 + ci], picture[v0 + ci])
            out[row + x * 3:row + x * 3 + 3] = bytes((b, g, r))
    return out


def bgr_bottom_up_to_planar420(payload, w, h):
    """Back to 4:2:0: Y per pixel, U and V from the sums over each 2 x 2 block."""
    y_plane = bytearray(w * h)
    u_plane = bytearray((w // 2) * (h // 2))
    v_plane = bytearray((w // 2) * (h // 2))

    def rgb(x, y):
        o = ((h - 1 - y) * w + x) * 3
        return payload[o + 2], payload[o + 1], payload[o]

    for by in range(h // 2):
        for bx in range(w // 2):
            sr = sg = sb = 0
            for y in (2 * by, 2 * by + 1):
                for x in (2 * bx, 2 * bx + 1):
                    r, g, b = rgb(x, y)
                    y_plane[y * w + x] = ((66 * r + 129 * g + 25 * b + 128) >> 8) + 16
                    sr, sg, sb = sr + r, sg + g, sb + b
            u_plane[by * (w // 2) + bx] = (((112 * sb - 74 * sg - 38 * sr + 512) >> 10) + 128) & 255
            v_plane[by * (w // 2) + bx] = (((112 * sr - 94 * sg - 18 * sb + 512) >> 10) + 128) & 255
    return bytes(y_plane + u_plane + v_plane)


# --- pixel helpers ---

def store_pixel(img, fmt, colour, x, y):
    r, g, b = (colour >> 16) & 255, (colour >> 8) & 255, colour & 255
    if fmt.layout == 0:
        o = offset(fmt, x, y, 0)
        img[o], img[o + 1], img[o + 2] = b, g, r
    elif fmt.layout == 1:
        yy, u, v = rgb_to_yuv(r, g, b)
        img[offset(fmt, x, y, 0)] = yy
        img[offset(fmt, x, y, 1)] = u
        img[offset(fmt, x, y, 2)] = v
    else:
        img[offset(fmt, x, y, 0)] = (r + g + b) // 3


def draw_line(img, fmt, colour, x0, y0, x1, y1):
    dx, dy = (x1 - x0) & U32, (y1 - y0) & U32
    acc = 0
    if x1 != x0 and dx > dy:
        for x in range(x0, x1 + 1):
            store_pixel(img, fmt, colour, x, (y0 + acc // dx) & U32)
            acc = (acc + dy) & U32
    elif y1 != y0 and dy > dx:
        for y in range(y0, y1 + 1):
            store_pixel(img, fmt, colour, (x0 + acc // dy) & U32, y)
            acc = (acc + dx) & U32


def draw_rect(img, fmt, colour, left, top, right, bottom):
    left, right = min(left, fmt.width - 1), min(right, fmt.width - 1)
    top, bottom = min(top, fmt.height - 1), min(bottom, fmt.height - 1)
    draw_line(img, fmt, colour, left, top, right, top)
    draw_line(img, fmt, colour, right, top, right, bottom)
    draw_line(img, fmt, colour, left, top, left, bottom)
    draw_line(img, fmt, colour, left, bottom, right, bottom)


def draw_map(img, fmt, x, y, cells, cols, rows):
    for r in range(rows):
        for c in range(cols):
            g = cells[r * cols + c]
            store_pixel(img, fmt, g * 0x010101, x + c, y + r)


# --- filters ---

def invert(img, fmt):
    for k in range(fmt.length):
        img[k] = 255 - img[k]


SOLARIZE_CURVE = [
    229, 224, 221, 216, 209, 208, 198, 195, 192, 188, 184, 180, 176, 171, 166, 160,
    155, 149, 153, 148, 142, 136, 130, 133, 127, 121, 115, 118, 112, 106, 109, 103,
    97, 90, 94, 88, 82, 85, 79, 73, 76, 70, 65, 68, 63, 58, 53, 55,
    51, 46, 49, 44, 41, 43, 39, 36, 33, 35, 32, 30, 28, 29, 28, 27,
    26, 27, 26, 26, 27, 28, 29, 30, 29, 30, 31, 32, 35, 36, 37, 38,
    39, 42, 42, 43, 46, 46, 49, 52, 52, 55, 57, 60, 60, 63, 66, 67,
    70, 73, 74, 78, 79, 80, 84, 85, 87, 88, 93, 95, 97, 99, 101, 103,
    105, 103, 106, 108, 111, 114, 117, 115, 118, 121, 120, 122, 124, 125, 127, 128,
    129, 129, 130, 130, 130, 131, 130, 130, 130, 129, 130, 129, 128, 127, 127, 126,
    124, 123, 122, 120, 119, 118, 116, 114, 113, 111, 109, 108, 106, 104, 102, 101,
    99, 97, 95, 94, 92, 90, 89, 90, 89, 87, 86, 85, 83, 82, 81, 80,
    79, 79, 78, 78, 77, 77, 77, 77, 77, 78, 78, 79, 79, 81, 82, 83,
    82, 84, 86, 88, 90, 93, 91, 94, 97, 100, 98, 101, 105, 108, 106, 110,
    114, 118, 116, 120, 124, 122, 126, 130, 135, 132, 137, 142, 146, 144, 148, 153,
    150, 155, 160, 165, 162, 167, 171, 176, 181, 178, 182, 187, 191, 195, 192, 196,
    200, 204, 208, 212, 215, 218, 221, 224, 227, 229, 236, 238, 243, 244, 248, 253]


def block_y_indices(w, i):
    t = (i // (w // 2)) * w + 2 * i
    return (t, t + 1, t + w, t + w + 1)


def solarize(img, fmt):
    w, h = fmt.width, fmt.height
    if fmt.layout == 0:
        for k in range(fmt.length):
            img[k] = SOLARIZE_CURVE[img[k]]
        return
    ui, vi = w * h, w * h * 5 // 4
    for i in range(w * h // 4):
        u, v = img[ui + i], img[vi + i]
        for n, t in enumerate(block_y_indices(w, i)):
            r, g, b = yuv_to_rgb(img[t], u, v)
            yy, nu, nv = rgb_to_yuv(SOLARIZE_CURVE[r], SOLARIZE_CURVE[g], SOLARIZE_CURVE[b])
            img[t] = yy
            if n == 3:
                img[ui + i], img[vi + i] = nu, nv


def edge_detect(img, fmt):
    w, h, n = fmt.width, fmt.height, fmt.length
    scratch = bytearray(img)
    if fmt.layout == 0:
        for k in range(3 * w, n - 3 * w):
            scratch[k] = min(255, 2 * (abs(img[k + 3] - img[k - 3]) +
                                       abs(img[k + 3 * w] - img[k - 3 * w])))
    else:
        for k in range(w, w * h - w):
            scratch[k] = min(235, 2 * (abs(img[k + 1] - img[k - 1]) +
                                       abs(img[k + w] - img[k - w])) + 16)
        hs, cn = w // 2, w * h // 4
        for base in (w * h, w * h + cn):
            for k in range(hs, cn - hs):
                p = base + k
                s = 2 * ((img[p + 1] - img[p - 1]) + (img[p + hs] - img[p - hs])) + 128
                scratch[p] = clamp(s, 16, 240)
    for x in range(w):
        store_pixel(scratch, fmt, 0, x, 0)
        store_pixel(scratch, fmt, 0, x, h - 1)
    for y in range(h):
        store_pixel(scratch, fmt, 0, 0, y)
        store_pixel(scratch, fmt, 0, w - 1, y)
    img[:] = scratch


class NoiseState:
    def __init__(self):
        self.acc = None
        self.average = None
        self.motion = None


def noise_alpha(state, e, m):
    a, d = state.average[e], state.motion[e]
    state.average[e] = m
    d = (max(d, abs(m - a)) * 7) >> 3
    state.motion[e] = d
    return 50 + ((206 * min(d, 16)) >> 4)


def noise_filter(out, inp, fmt, state, show_motion):
    w, h, n = fmt.width, fmt.height, fmt.length
    if fmt.layout not in (0, 1):
        out[:n] = inp[:n]
        return
    if state.acc is None or len(state.acc) != n:
        state.acc = bytearray(inp[:n])
        state.average = bytearray(w * h)
        state.motion = bytearray(w * h)
    acc = state.acc

    def blend(byte_indices, alpha):
        for b in byte_indices:
            if show_motion:
                acc[b] = min(alpha, 255)
            else:
                acc[b] = (acc[b] * (256 - alpha) + inp[b] * alpha) >> 8

    if fmt.layout == 0:
        ring = [0] * 5
        for j in range(w * h - 2):
            p = (j + 2) * 3
            ring[j % 5] = inp[p] + inp[p + 1] + inp[p + 2]
            alpha = noise_alpha(state, j, sum(ring) >> 4)
            blend((3 * j, 3 * j + 1, 3 * j + 2), alpha)
        acc[n - 6:n] = inp[n - 6:n]
    else:
        ui, vi = w * h, w * h * 5 // 4
        blocks = w * h // 4
        for i in range(blocks - 1):
            ys = block_y_indices(w, i)
            alpha = noise_alpha(state, i, sum(inp[t] for t in ys) >> 2)
            blend(ys + (ui + i, vi + i), alpha)
        for b in block_y_indices(w, blocks - 1) + (ui + blocks - 1, vi + blocks - 1):
            acc[b] = inp[b]
    out[:n] = acc


def zoom_crop(src, fmt, dst, zoom):
    w, h = fmt.width, fmt.height
    left, top, right, bottom = zoom
    if right - left > 0.999 * w or fmt.layout not in (0, 1):
        dst[:fmt.length] = src[:fmt.length]
        return
    one = 1 << 20
    x0, y0 = int(left * one), int(top * one)
    step_x = int((right - left) * one / w)
    step_y = int((bottom - top) * one / h)

    def taps(start, step, count, limit):
        result = []
        for o in range(count):
            s = start + o * step
            i = s >> 20
            result.append((i, i + 1 if i + 1 < limit else i, s & 0xFFFFF))
        return result

    xs, ys = taps(x0, step_x, w, w), taps(y0, step_y, h, h)

    def sample(get, iy, iy1, fy, ix, ix1, fx):
        v0 = (get(iy, ix) * (one - fy) + get(iy1, ix) * fy) >> 20
        v1 = (get(iy, ix1) * (one - fy) + get(iy1, ix1) * fy) >> 20
        return (v0 * (one - fx) + v1 * fx) >> 20

    if fmt.layout == 0:
        for oy, (iy, iy1, fy) in enumerate(ys):
            for ox, (ix, ix1, fx) in enumerate(xs):
                for c in range(3):
                    get = lambda r, col: src[((h - 1 - r) * w + col) * 3 + c]
                    dst[((h - 1 - oy) * w + ox) * 3 + c] = sample(get, iy, iy1, fy, ix, ix1, fx)
        return
    hw = w // 2
    planes = (w * h, w * h + (w * h) // 4)
    for oy, (iy, iy1, fy) in enumerate(ys):
        for ox, (ix, ix1, fx) in enumerate(xs):
            dst[oy * w + ox] = sample(lambda r, col: src[r * w + col], iy, iy1, fy, ix, ix1, fx)
            for base in planes:
                get = lambda r, col: src[base + r * hw + col]
                dst[base + (oy >> 1) * hw + (ox >> 1)] = sample(
                    get, iy >> 1, iy1 >> 1, fy, ix >> 1, ix1 >> 1, fx)


# --- mark ---

def mark_frame(data, length):
    for word in range(min(length // 4, 32)):
        data[4 * word] |= 1
        data[4 * word + 1] &= 0xFE
        data[4 * word + 2] |= 1
        data[4 * word + 3] &= 0xFE


def is_marked_frame(data, length):
    for word in range(min(length // 4, 32)):
        b = data[4 * word:4 * word + 4]
        if (b[0] & 1, b[1] & 1, b[2] & 1, b[3] & 1) != (1, 0, 1, 0):
            return False
    return True


# --- face tracker ---

class EdgeHistory:
    """The ring of 300 entries with its ten-second window, kept as a list in ring order."""

    def __init__(self):
        self.entries = []  # (tick, value), oldest first

    def prune(self, now):
        while self.entries and self.entries[0][0] < now - 10000:
            self.entries.pop(0)

    def add(self, now, value):
        self.prune(now)
        if len(self.entries) == 299:
            self.entries.pop(0)
        self.entries.append((now, value))


def robust_edge(history, value_range):
    bin_width = value_range // 96
    bins = value_range // bin_width + 1
    counts = [0] * bins
    for _, value in history.entries:
        counts[min(value // bin_width, bins - 1)] += 1
    n = len(history.entries)
    lo = (n - n // 3) >> 1
    hi = n - lo
    cum = total = weighted = 0
    for b in range(bins):
        take = min(counts[b], hi - cum)
        cum += take
        if cum >= lo:
            if cum - take < lo:
                take = cum - lo
            total += take
            weighted += take * b
        if cum >= hi:
            break
    return weighted * bin_width // total if total else 0


def map_spread(cells, cols, rows):
    devs = []
    for r in range(rows):
        row = cells[r * cols:(r + 1) * cols]
        mean = sum(row) / cols
        sq = 0.0
        for v in row:
            sq += (v - mean) * (v - mean)
        devs.append(math.sqrt(sq))
    mean_dev = 0.0
    for d in devs:
        mean_dev += d
    mean_dev /= rows
    sq = 0.0
    for d in devs:
        sq += (d - mean_dev) * (d - mean_dev)
    return math.sqrt(sq)


def brightness_map(picture, fmt):
    w, h = fmt.width, fmt.height
    cell = w // 40
    cols, rows = w // cell, h // cell
    sums = [0] * (cols * rows)
    for y in range(rows * cell):
        r = y // cell
        for x in range(cols * cell):
            if fmt.layout == 0:
                o = offset(fmt, x, y, 0)
                s = picture[o] + picture[o + 1] + picture[o + 2]
            else:
                s = sum(yuv_to_rgb(picture[offset(fmt, x, y, 0)], picture[offset(fmt, x, y, 1)],
                                   picture[offset(fmt, x, y, 2)]))
            sums[r * cols + x // cell] += s
    return bytearray(s // (cell * cell * 3) for s in sums), cols, rows


class Tracker:
    def __init__(self):
        self.m0 = None
        self.m0_shape = None
        self.r1 = self.r2 = None
        self.r2_shape = None
        self.last_refresh = 0
        self.zoom_target = (0, 0, 0, 0)
        self.previous_level = 0
        self.display_start = (0.0, 0.0, 0.0, 0.0)
        self.last_target = (0, 0, 0, 0)
        self.target_set = 0
        self.last_disturbed = 0
        self.disturbed_start = 0
        self.edges = [EdgeHistory() for _ in range(4)]

    def update_motion_map(self, picture, fmt, now):
        reset = False
        if self.disturbed_start != 0 and ((now - self.disturbed_start) & U32) > 3000:
            self.disturbed_start = 0
            reset = True
        cells, cols, rows = brightness_map(picture, fmt)
        if self.m0 is not None and len(self.m0) == len(cells) and not reset:
            self.m0 = bytearray((a * 176 + b * 80) >> 8 for a, b in zip(self.m0, cells))
        else:
            self.m0, self.m0_shape = cells, (cols, rows)
        cols, rows = self.m0_shape
        if self.r2 is None or len(self.r2) != len(self.m0) or reset:
            self.r1 = self.r2 = bytearray(self.m0)
            self.r2_shape = self.m0_shape
        diff_a = bytearray(abs(a - b) for a, b in zip(self.r2, self.m0))
        diff_b = bytearray(abs(a - b) for a, b in zip(self.r1, self.m0))
        spread_a = map_spread(diff_a, cols, rows)
        spread_b = map_spread(diff_b, cols, rows)
        if spread_a > 150.0 or ((now - self.last_refresh) & U32) > 50000:
            self.last_refresh = now
            self.r1 = self.r2
            self.r2 = bytearray(self.m0)
            self.r2_shape = self.m0_shape
        return (diff_a if spread_a > spread_b else diff_b), cols, rows

    def history_rect(self, fmt):
        l = robust_edge(self.edges[0], fmt.width)
        t = robust_edge(self.edges[1], fmt.height)
        r = robust_edge(self.edges[2], fmt.width)
        b = robust_edge(self.edges[3], fmt.height)
        rect = [min(l, r), min(t, b), max(l, r), max(t, b)]
        if rect[2] == 0 or rect[3] == 0:
            rect[2], rect[3] = fmt.width, fmt.height
        return rect

    @staticmethod
    def is_disturbed(cells, cols, rows):
        top = sum(1 for c in range(cols) if cells[c] >= 4)
        left = sum(1 for r in range(rows) if cells[r * cols] >= 4)
        right = sum(1 for r in range(rows) if cells[r * cols + cols - 1] >= 4)
        return top > 0.667 * cols or left > 0.667 * rows or right > 0.667 * rows

    def find_face_rect(self, fmt, cells, cols, rows, now):
        active4 = sum(1 for v in cells if v >= 4)
        strong_rows = [r for r in range(rows) if max(cells[r * cols:(r + 1) * cols]) >= 8]
        first_row = strong_rows[0] if strong_rows else rows
        last_row = strong_rows[-1] if strong_rows else rows
        if active4 > 0.4 * len(cells) or self.is_disturbed(cells, cols, rows):
            self.last_disturbed = now
            if self.disturbed_start == 0:
                self.disturbed_start = now
            return self.history_rect(fmt)
        if now < self.last_disturbed + 1000:
            return self.history_rect(fmt)
        self.disturbed_start = 0
        if first_row == rows:
            return self.history_rect(fmt)
        bottom_row = min(last_row, int(first_row + 0.45 * (rows - first_row)))
        strong_cols = [c for c in range(cols)
                       if any(cells[r * cols + c] >= 8 for r in range(bottom_row))]
        if not strong_cols or strong_cols[-1] + 1 - strong_cols[0] < 3:
            return self.history_rect(fmt)
        first_col, last_col = strong_cols[0], strong_cols[-1] + 1
        face_bottom = min(rows, int(first_row + 1.2 * (last_col - first_col)))
        scale = fmt.width // cols
        return [first_col * scale, first_row * scale, last_col * scale, face_bottom * scale]

    def slow_face_rect(self, fmt, fast, now):
        if fast[0] < 0.03 * fmt.width or fast[2] > 0.97 * fmt.width:
            b = robust_edge(self.edges[3], fmt.height)
            if b != 0:
                fast[3] = b
        for history, value in zip(self.edges, fast):
            history.add(now, value)
        return self.history_rect(fmt)

    def zoom_target_rect(self, fmt, slow, zoom_level):
        W, H = fmt.width, fmt.height
        z = list(self.zoom_target)
        if not (1 <= z[2] <= W) or not (1 <= z[3] <= H):
            z = [0, 0, W, H]
        level = zoom_level % 3
        changed = level != self.previous_level
        self.previous_level = level
        f = (1.5, 1.35, 1.2)[level]
        wz = int((slow[2] - slow[0]) * f)
        hz = int((slow[3] - slow[1]) * f)
        a = W / H
        if wz < hz * a:
            wz = int(hz * a)
        else:
            hz = int(wz / a)
        wz = max(min(wz, W), int(W * 0.5))
        hz = max(min(hz, H), int(H * 0.5))
        shrink = (z[2] - z[0] > W * 0.5) and (0.9 * (z[2] - z[0]) > wz)
        outside = slow[0] < z[0] or slow[1] < z[1] or slow[2] > z[2] or slow[3] > z[3]
        if changed or shrink or outside:
            cx = (slow[0] + slow[2]) >> 1
            cy = ((slow[1] + slow[3]) >> 1) + int(0.25 * (slow[3] - slow[1]) * (f - 1))
            hw, hh = wz >> 1, hz >> 1
            cx = min(max(cx, hw), W - hw)
            cy = min(max(cy, hh), H - hh)
            z = [cx - hw, cy - hh, cx + hw, cy + hh]
        self.zoom_target = tuple(z)
        return tuple(z)

    def smooth_zoom(self, fmt, target, now):
        W, H = fmt.width, fmt.height
        d = self.display_start
        if not (1.0 <= d[2] <= W) or not (1.0 <= d[3] <= H):
            d = (0.0, 0.0, float(W), float(H))
        t = self.last_target
        if not (1 <= t[2] <= W) or not (1 <= t[3] <= H):
            t = (0, 0, W, H)
        k = min((now - self.target_set) & U32, 3000) / 3000
        result = tuple(te * k + de * (1 - k) for te, de in zip(t, d))
        if tuple(target) != tuple(t):
            # The next glide's start, kept inside the frame: a blend of two rectangles on the
            # frame's right or bottom edge can land a rounding step past it, and the check above
            # would then restart the glide from the whole frame.
            start = (result[0], result[1], min(result[2], float(W)), min(result[3], float(H)))
            t, d, self.target_set = tuple(target), start, now
        self.display_start, self.last_target = d, t
        return result


# --- the frame processor ---

class Switches:
    def __init__(self, face_tracking=False, show_face=False, noise=False, solarize=False,
                 inverse=False, edge=False, debug1=False, debug2=False, debug3=False, zoom=0):
        self.face_tracking = face_tracking
        self.show_face = show_face
        self.noise = noise
        self.solarize = solarize
        self.inverse = inverse
        self.edge = edge
        self.debug1 = debug1
        self.debug2 = debug2
        self.debug3 = debug3  # changes nothing in the pipeline
        self.zoom = zoom


class BadImageMode(Exception):
    pass


class FrameProcessor:
    def __init__(self, switches):
        self.switches = switches
        self.held = None
        self.hold = False
        self.noise = NoiseState()
        self.tracker = Tracker()

    def process_frame(self, frame_status, inp, now):
        fmt = find_format(len(inp))
        if fmt is None:
            raise BadImageMode()
        n = fmt.length
        if frame_status == 0xC0000120 or is_marked_frame(inp, n):
            self.hold = True
            if self.held is None or len(self.held) != n:
                self.held = bytearray(inp[:n])
                mark_frame(self.held, n)
            return bytes(self.held)
        if fmt.layout not in (0, 1):
            raise BadImageMode()
        s = self.switches
        if s.face_tracking:
            t = self.tracker
            diff, cols, rows = t.update_motion_map(inp, fmt, now)
            fast = t.find_face_rect(fmt, diff, cols, rows, now)
            slow = t.slow_face_rect(fmt, fast, now)
            target = t.zoom_target_rect(fmt, slow, s.zoom)
            smooth = t.smooth_zoom(fmt, target, now)
        work = inp
        if s.noise:
            work = bytearray(n)
            noise_filter(work, inp, fmt, self.noise, s.debug1)
        if s.edge:
            edge_detect(work, fmt)
        if s.solarize:
            solarize(work, fmt)
        if s.inverse:
            invert(work, fmt)
        if s.face_tracking:
            if s.debug2:
                draw_rect(work, fmt, 0x000000, *fast)
                draw_rect(work, fmt, 0x0000FF, *slow)
                draw_rect(work, fmt, 0x00FF00, *target)
                draw_rect(work, fmt, 0xFF0000, *(int(v) for v in smooth))
            if s.show_face:
                draw_rect(work, fmt, 0x0000FF, *slow)
        out = bytearray(n)
        if s.face_tracking:
            zoom_crop(work, fmt, out, smooth)
        else:
            out[:] = work[:n]
        if s.face_tracking and s.debug1:
            thumb = bytearray(0 if v < 8 else v * 10 if v <= 25 else 255 for v in diff)
            draw_map(out, fmt, 0, 0, thumb, cols, rows)
            reference = t.r2
            if reference is not None:
                rcols, rrows = t.r2_shape
                for i in range(len(reference)):
                    thumb[i] = (thumb[i] * 156 + reference[i] * 100) >> 8
                draw_map(out, fmt, 0, rrows % fmt.height, thumb, cols, rows)
        mark_frame(out, n)
        if self.hold:
            self.held = bytearray(out)
        return bytes(out)
