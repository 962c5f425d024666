/*
 * Draws a synthetic camera picture: a person walks into a room, stays for a while, walks out, and
 * the cycle starts again. The constructor renders what does not change, namely the room, the body
 * and a pool of noise. RenderFrame then builds a frame from the room plus noise, the body moved
 * into place, and the head and neck computed pixel by pixel. The pose comes from the frame index
 * alone, so equal indices give equal frames and HeadAt can tell where the head is without
 * rendering. Drawing is done in bottom-up BGR, and ToLayout converts at the end.
 */
#include "driver/daemon/pattern_source.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "frame/layout_convert.h"

namespace zorvik::velmora {

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Colour {
    double r, g, b;
};

Colour Scale(Colour c, double k) {
    return {c.r * k, c.g * k, c.b * k};
}

Colour Mix(Colour a, Colour b, double k) {
    return {a.r + (b.r - a.r) * k, a.g + (b.g - a.g) * k, a.b + (b.b - a.b) * k};
}

// Adding 0.5 before the cut rounds to the nearest level: 127.6 becomes 128. Values outside the
// range stick at 0 or 255 instead of wrapping.
uint8_t Clamp(double value) {
    return static_cast<uint8_t>(std::clamp(value + 0.5, 0.0, 255.0));
}

// Mixes the coordinates and seed in unsigned arithmetic, where overflow wraps and negative
// coordinates are well defined. The result is the same in every run, which keeps textures fixed;
// different seeds give unrelated patterns.
uint32_t Hash(int32_t x, int32_t y, uint32_t seed) {
    uint32_t h = static_cast<uint32_t>(x) * 0x8DA6B343u ^ static_cast<uint32_t>(y) * 0xD8163841u ^
                 seed * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    return h;
}

// Smooth noise in [0, 1): random values on the integer lattice, blended in between.
double ValueNoise(double x, double y, uint32_t seed) {
    // Floor, not a plain cast, keeps the fraction in 0..1 for negative coordinates: -0.3 gives
    // cell -1 and fraction 0.7, where a cast would give cell 0 and -0.3.
    const double fx = std::floor(x), fy = std::floor(y);
    const int32_t ix = static_cast<int32_t>(fx), iy = static_cast<int32_t>(fy);
    const double tx = x - fx, ty = y - fy;
    // The weights are flat at both ends of a cell, so no creases show along the lattice lines.
    const double sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
    auto at = [&](int32_t dx, int32_t dy) {
        // Dropping 8 bits leaves a 24-bit number, and dividing by 2 to the 24th brings it below 1.
        return (Hash(ix + dx, iy + dy, seed) >> 8) * (1.0 / 16777216.0);
    };
    const double top = at(0, 0) + (at(1, 0) - at(0, 0)) * sx;
    const double bottom = at(0, 1) + (at(1, 1) - at(0, 1)) * sx;
    return top + (bottom - top) * sy;
}

// Eases from 0 to 1 with no jump in speed at either end. Inputs outside 0..1 are clamped, and
// callers rely on this for pixels beyond the range they blend over.
double SmoothStep(double t) {
    t = std::clamp(t, 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// A sine between -1 and 1; the period is in seconds and the phase in radians.
double Wave(double seconds, double period, double phase = 0) {
    return std::sin(2 * kPi * seconds / period + phase);
}

// The ellipse is centred on the origin, so callers subtract its centre first. Points on the edge
// count as inside.
bool InEllipse(double x, double y, double rx, double ry) {
    return (x * x) / (rx * rx) + (y * y) / (ry * ry) <= 1.0;
}

// The figure in one frame. Sizes are fractions of the frame height h.
struct Pose {
    double h;
    double bodyX, bodyY;  // the middle of the shoulders' top line
    double headX, headY;  // the middle of the head
    double tilt;          // the head's roll, radians
    double turn;          // -1 .. 1: the face turned to the left or the right of the picture
    bool eyesClosed;
    double mouthOpen;  // 0 .. 1
};

constexpr double kHeadRx = 0.085, kHeadRy = 0.11;  // the face
// The hair's ellipse is slightly larger than the face's, which leaves a rim of hair around it.
constexpr double kHairRx = 0.094, kHairRy = 0.122;
constexpr double kNeck = 0.16;  // from the middle of the head down to the shoulders

// Works out where the figure is and what it does, or returns nothing in the part of the cycle when
// the room is empty. The kEnterFrame, kStayFrame, kLeaveFrame and kGoneFrame limits split the
// cycle into walking in, staying and walking out, each limit belonging to the phase it opens.
std::optional<Pose> PoseAt(uint64_t index, double width, double height) {
    const uint32_t f = static_cast<uint32_t>(index % PatternSource::kCycleFrames);
    if (f < PatternSource::kEnterFrame || f >= PatternSource::kGoneFrame) {
        return std::nullopt;
    }
    // Time is the frame number divided by this constant, so a pose does not depend on the rate at
    // which frames are really delivered.
    const double fps = PatternSource::kFramesPerSecond;
    const double rest = 0.47 * width;
    // Everything starts at zero, so the walking phases, which do not set them, have open eyes and
    // a closed mouth.
    Pose p{};
    p.h = height;
    const double restY = 0.58 * height;
    if (f < PatternSource::kStayFrame || f >= PatternSource::kLeaveFrame) {
        // Walking: the steps lift the figure a little; it slows down before it stops.
        const bool entering = f < PatternSource::kStayFrame;
        const double start = entering ? PatternSource::kEnterFrame : PatternSource::kLeaveFrame;
        const double end = entering ? PatternSource::kStayFrame : PatternSource::kGoneFrame;
        const double k = SmoothStep((f - start) / (end - start));
        // At 640 pixels wide the walk in runs from -256 to 300.8 and the walk out from there to
        // 896. Both outer ends lie far enough out that the body is wholly off a 640x480 picture.
        p.bodyX =
            entering ? -0.4 * width + k * (rest + 0.4 * width) : rest + k * (1.4 * width - rest);
        // The share of walking in the movement: 1 at the outer end and 0 at the resting place. It
        // fades out the bobbing, the head's offset and the turn so that they meet the resting
        // pose.
        const double stride = entering ? 1.0 - k : k;
        const double seconds = (f - start) / fps;
        // The absolute value makes two lifts per one-second wave, one for each step. Smaller y is
        // higher up.
        p.bodyY = restY - 0.018 * height * stride * std::abs(Wave(seconds, 1.0));
        p.headX = p.bodyX + (entering ? 0.01 : -0.01) * width * stride;
        p.headY = p.bodyY - kNeck * height;
        p.turn = entering ? 0.6 * stride : -0.6 * stride;
        p.tilt = 0.03 * Wave(seconds, 1.0);
        return p;
    }
    // At the camera: the head sways, nods and turns a little, the body breathes.
    const double s = (f - PatternSource::kStayFrame) / fps;
    p.bodyX = rest + 0.004 * width * Wave(s, 9.7);
    p.bodyY = restY + 0.003 * height * Wave(s, 4.1);
    // Two waves with unrelated periods are added so that the sway does not look like a pendulum.
    p.headX = p.bodyX + 0.014 * width * Wave(s, 6.3) + 0.006 * width * Wave(s, 2.7, 1.3);
    // Only the positive half of the wave counts, and the cube sharpens it: 0.5 becomes 0.125. The
    // result is a short dip of the head and then a long pause.
    const double nod = std::pow(std::max(0.0, Wave(s, 13.0)), 3.0);
    p.headY = p.bodyY - kNeck * height + 0.006 * height * Wave(s, 3.3, 0.5) + 0.01 * height * nod;
    p.tilt = 0.05 * Wave(s, 8.9, 0.7) + 0.02 * Wave(s, 3.1);
    p.turn = 0.3 * Wave(s, 17.0, 2.0);
    // A blink of 0.14 seconds every 4.3 seconds. The added second puts the first one at 3.3
    // seconds, so the figure does not arrive with its eyes shut.
    p.eyesClosed = std::fmod(s + 1.0, 4.3) < 0.14;
    const bool talking = Wave(s, 11.0) > 0.2;
    p.mouthOpen = talking ? 0.5 + 0.5 * Wave(s, 0.31) : 0.0;
    return p;
}

constexpr Colour kSkin{222, 168, 132};
constexpr Colour kHair{72, 46, 30};
constexpr Colour kIris{60, 90, 110};
constexpr Colour kLips{180, 88, 86};
constexpr Colour kShirt{150, 42, 44};
constexpr Colour kShirtStripe{230, 200, 150};

// Skin with pores and a little light from the upper left; `shade` darkens it.
Colour SkinAt(double u, double v, double h, double shade) {
    // Cells are sized by the frame height, about 2.9 pixels at 480, so the texture looks alike at
    // every size. The coordinates belong to the head, so the pores move with it.
    const double texture = ValueNoise(u / (0.006 * h), v / (0.006 * h), 11) - 0.5;
    const double blotches = ValueNoise(u / (0.03 * h), v / (0.03 * h), 12) - 0.5;
    const double light = 1.0 - 0.9 * (u / h) - 0.7 * (v / h);
    return Scale(kSkin, (light + 0.1 * texture + 0.08 * blotches) * shade);
}

// Hair in strands that run down from the crown.
Colour HairAt(double u, double v, double h) {
    // The angle is measured around a point a little below the middle of the head, with zero
    // straight up. Noise taken over the angle therefore forms lines that fan out from there.
    const double angle = std::atan2(u, -v + 0.05 * h);
    const double strands = ValueNoise(angle * 60.0, v / (0.05 * h), 21);
    const double fine = ValueNoise(u / (0.003 * h), v / (0.02 * h), 22);
    // A soft bright band across the hair, strongest at 0.07 of the frame height above the head's
    // middle.
    const double sheen = std::exp(-std::pow((v + 0.07 * h) / (0.025 * h), 2.0));
    return Scale(kHair, 0.55 + 0.6 * strands + 0.3 * fine + 0.5 * sheen);
}

// The face and hair in the head's own coordinates (u to the right, v down, from its middle).
std::optional<Colour> HeadColour(const Pose& p, double u, double v) {
    const double h = p.h;
    const bool inFace = InEllipse(u, v, kHeadRx * h, kHeadRy * h);
    const bool inHair = InEllipse(u, v + 0.012 * h, kHairRx * h, kHairRy * h);
    const double fringe = -0.045 * h + 0.008 * h * std::sin(u / (0.012 * h)) - 0.012 * h * p.turn;
    // Hair covers the forehead down to the wavy fringe, the sides of the face, and the rim outside
    // it. The inner test ends the rim just below the middle of the head, so no hair runs around
    // the chin.
    if (inHair && (v < fringe || (std::abs(u) > 0.074 * h && v < 0.03 * h) || !inFace)) {
        if (inFace || v < 0.03 * h) {
            return HairAt(u, v, h);
        }
    }
    const double earX = 0.084 * h;
    for (const double side : {-1.0, 1.0}) {
        if (InEllipse(u - side * earX, v - 0.005 * h, 0.014 * h, 0.026 * h) && !inFace) {
            return SkinAt(u, v, h, 0.85);
        }
    }
    if (!inFace) {
        return std::nullopt;
    }
    const double du = 0.022 * h * p.turn;  // the features move with the turn
    // Eyes with brows above them.
    for (const double side : {-1.0, 1.0}) {
        const double ex = side * 0.034 * h + du, ey = -0.012 * h;
        const double x = u - ex, y = v - ey;
        // The brow is a parabola, highest over the middle of the eye: 0.024 of the height above it
        // there, but 0.018 at 0.02 to the side.
        const double brow = -0.024 * h + 0.006 * h * std::pow(x / (0.02 * h), 2.0);
        if (std::abs(x) < 0.021 * h && std::abs(y - brow) < 0.0035 * h) {
            return Scale(kHair, 0.8 + 0.4 * ValueNoise(u / (0.004 * h), v, 23));
        }
        if (InEllipse(x, y, 0.017 * h, 0.0095 * h)) {
            if (p.eyesClosed) {
                return std::abs(y) < 0.0015 * h ? Scale(kHair, 0.7) : SkinAt(u, v, h, 0.9);
            }
            // The iris moves within the eye on top of the shift of the features, so the gaze
            // follows the turn.
            const double ix = x - 0.006 * h * p.turn;
            if (InEllipse(ix, y, 0.0075 * h, 0.0075 * h)) {
                const bool pupil = InEllipse(ix, y, 0.003 * h, 0.003 * h);
                const bool glint = InEllipse(ix + 0.002 * h, y + 0.002 * h, 0.0012 * h, 0.0012 * h);
                // The glint overlaps the pupil and is chosen first, or the pupil would hide part
                // of it.
                return glint ? Colour{250, 250, 250} : pupil ? Colour{15, 15, 20} : kIris;
            }
            return Colour{235, 232, 228};
        }
    }
    // Nose: a shadow on its side and two nostrils.
    const double nx = u - 1.3 * du, ny = v - 0.02 * h;
    if (InEllipse(nx - 0.007 * h, ny + 0.014 * h, 0.0045 * h, 0.0028 * h) ||
        InEllipse(nx + 0.007 * h, ny + 0.014 * h, 0.0045 * h, 0.0028 * h)) {
        return SkinAt(u, v, h, 0.5);
    }
    if (InEllipse(nx - 0.008 * h, ny - 0.004 * h, 0.004 * h, 0.016 * h)) {
        return SkinAt(u, v, h, 0.82);
    }
    // Mouth.
    const double mx = u - du, my = v - 0.058 * h;
    // The lips grow from 0.007 to 0.015 of the height as the mouth opens, and the dark inside
    // takes up the middle 60 per cent of that once it is more than a tenth open.
    const double lipHeight = (0.007 + 0.008 * p.mouthOpen) * h;
    if (InEllipse(mx, my, 0.028 * h, lipHeight)) {
        if (p.mouthOpen > 0.1 && InEllipse(mx, my, 0.022 * h, lipHeight * 0.6)) {
            return Colour{60, 20, 25};
        }
        return Scale(kLips, 0.9 + 0.2 * ValueNoise(mx / (0.004 * h), my / (0.002 * h), 24));
    }
    // Cheeks a little red, the chin shadowed below.
    Colour skin = SkinAt(u, v, h, 1.0 - 0.25 * SmoothStep((v - 0.07 * h) / (0.04 * h)));
    for (const double side : {-1.0, 1.0}) {
        // Distance from the middle of the cheek, where 1 is its edge; the red fades from a quarter
        // there to nothing.
        const double d = std::hypot(u - side * 0.045 * h - du, v - 0.03 * h) / (0.025 * h);
        skin = Mix(skin, Colour{220, 120, 110}, 0.25 * std::max(0.0, 1.0 - d));
    }
    return skin;
}

// A checked shirt with a woven texture, open at the neck.
Colour ShirtAt(double x, double y, double h) {
    const double cell = 0.045 * h;
    // The absolute value mirrors the checks about the middle of the shirt. fmod keeps the sign of
    // its first operand, so the 1000 cells added to y in the next line keep that result from going
    // negative.
    const double a = std::fmod(std::abs(x) + 1000 * cell, cell) / cell;
    const double b = std::fmod(y + 1000 * cell, cell) / cell;
    Colour c = kShirt;
    if (a < 0.18 || b < 0.18) {
        c = Mix(c, kShirtStripe, (a < 0.18 && b < 0.18) ? 0.75 : 0.45);
    }
    const double weave = ValueNoise(x / (0.0035 * h), y / (0.0035 * h), 31);
    const double folds = ValueNoise(x / (0.06 * h), y / (0.08 * h), 32);
    return Scale(c, 0.8 + 0.25 * weave + 0.2 * folds);
}

// The colour of the head or the neck at pixel (x, y), if they cover it.
std::optional<Colour> HeadAndNeckColour(const Pose& p, double x, double y) {
    const double h = p.h;
    // The head, rotated by its tilt about its middle.
    const double dx = x - p.headX, dy = y - p.headY;
    const double c = std::cos(p.tilt), s = std::sin(p.tilt);
    // Rotates the pixel back into the upright head, so HeadColour never has to deal with the tilt.
    const double u = c * dx + s * dy, v = -s * dx + c * dy;
    // A cheap test that spares most pixels the full one. Its limits must stay larger than the
    // hair, which reaches 0.094 to the side and 0.134 up.
    if (std::abs(u) < 0.11 * h && std::abs(v) < 0.14 * h) {
        if (const auto colour = HeadColour(p, u, v)) {
            return colour;
        }
    }
    // The neck, from under the head down into the open collar.
    const double neckX = p.headX + (p.bodyX - p.headX) * SmoothStep((y - p.headY) / (kNeck * h));
    const double by = y - p.bodyY;
    if (std::abs(x - neckX) < 0.032 * h && y > p.headY + 0.06 * h && by < 0.02 * h) {
        return SkinAt(x - neckX, y - p.headY, h, 0.72 + 0.1 * SmoothStep(by / (0.05 * h) + 1));
    }
    return std::nullopt;
}

// The colour of the shoulders and the chest at (bx, by) from the middle of the shoulders' top
// line, if they cover it.
std::optional<Colour> BodyColour(double bx, double by, double h) {
    // The ellipse touches the shoulder line at its top and is 0.66 wide and 0.72 high in frame
    // heights. The constructor sizes the body's bitmap by the same figures, so they must change
    // together.
    if (by < 0 || !InEllipse(bx, by - 0.36 * h, 0.33 * h, 0.36 * h)) {
        return std::nullopt;
    }
    // A V-shaped opening: at height 480 it is 19.2 pixels to each side at the top and closes 38.4
    // pixels down.
    if (std::abs(bx) < 0.04 * h - 0.5 * by && by < 0.08 * h) {
        return SkinAt(bx, by + kNeck * h, h, 0.7);  // the open collar
    }
    if (std::abs(std::abs(bx) - (0.04 * h - 0.5 * by)) < 0.008 * h && by < 0.1 * h) {
        return Scale(ShirtAt(bx, by, h), 0.7);  // the collar's edge
    }
    return ShirtAt(bx, by, h);
}

// Places are fractions of the width and height, so the room keeps its arrangement at every size.
// The floor, window and picture are tested in turn, and the wall is what remains.
Colour RoomColour(double x, double y, double w, double h) {
    const double fx = x / w, fy = y / h;
    if (fy > 0.8) {  // wooden floor with boards and grain
        const int board = static_cast<int>(fx * 12);
        // The board's number goes into the seed, which gives neighbouring boards different grain.
        const double grain = ValueNoise(x / (0.08 * h), y / (0.004 * h), 41 + board);
        const Colour wood{130, 88, 52};
        return Scale(wood, (board % 2 ? 0.85 : 1.0) * (0.8 + 0.3 * grain));
    }
    if (fx > 0.64 && fx < 0.9 && fy > 0.12 && fy < 0.45) {  // window with a cross bar
        if (std::abs(fx - 0.77) < 0.008 || std::abs(fy - 0.285) < 0.01 || fx < 0.65 || fx > 0.89 ||
            fy < 0.13 || fy > 0.44) {
            return Colour{236, 234, 228};
        }
        const double cloud = ValueNoise(x / (0.05 * h), y / (0.025 * h), 42);
        return Mix(Colour{150, 190, 235}, Colour{245, 245, 245}, SmoothStep(cloud * 1.6 - 0.6));
    }
    if (fx > 0.06 && fx < 0.26 && fy > 0.18 && fy < 0.36) {  // a landscape in its frame
        if (fx < 0.075 || fx > 0.245 || fy < 0.195 || fy > 0.345) {
            return Scale(Colour{110, 70, 35}, 0.8 + 0.3 * ValueNoise(x, y / 4, 43));
        }
        const double hill = 0.29 + 0.02 * std::sin(fx * 60);
        if (fy > hill) {
            return Scale(Colour{70, 130, 60}, 0.8 + 0.3 * ValueNoise(x / 3, y / 3, 44));
        }
        return Colour{170, 200, 225};
    }
    // Plastered wall, lit from above.
    const double plaster = ValueNoise(x / (0.012 * h), y / (0.012 * h), 45) - 0.5;
    return Scale(Colour{118, 136, 150}, 1.08 - 0.25 * fy + 0.06 * plaster);
}

// Writes three bytes in blue, green, red order. It leaves a fourth one alone, so the body's
// coverage byte is set separately.
void Store(uint8_t* pixel, Colour c) {
    pixel[0] = Clamp(c.b);
    pixel[1] = Clamp(c.g);
    pixel[2] = Clamp(c.r);
}

}  // namespace

PatternSource::PatternSource(const FrameFormat& format)
    : m_format(format), m_room(size_t{format.width} * format.height * 3) {
    const double w = format.width, h = format.height;
    for (uint32_t y = 0; y < format.height; ++y) {
        uint8_t* row = m_room.data() + size_t{format.height - 1 - y} * format.width * 3;
        for (uint32_t x = 0; x < format.width; ++x) {
            // Half a pixel is added so that colours are taken at the pixel's centre.
            Store(row + x * 3, RoomColour(x + 0.5, y + 0.5, w, h));
        }
    }
    // The body moves as a whole: drawn once, placed in every frame.
    m_bodyHalfWidth = static_cast<int>(0.33 * h) + 1;
    m_bodyHeight = static_cast<int>(0.72 * h) + 1;
    const int bodyWidth = 2 * m_bodyHalfWidth;
    // Four bytes per pixel, the last telling whether the body covers it; the zero fill makes
    // everything uncovered at first. Unlike the frame, this bitmap is stored from the top down.
    m_body.assign(size_t(bodyWidth) * m_bodyHeight * 4, 0);
    for (int by = 0; by < m_bodyHeight; ++by) {
        for (int bx = 0; bx < bodyWidth; ++bx) {
            if (const auto c = BodyColour(bx - m_bodyHalfWidth + 0.5, by + 0.5, h)) {
                uint8_t* texel = m_body.data() + (size_t(by) * bodyWidth + bx) * 4;
                Store(texel, *c);
                texel[3] = 1;
            }
        }
    }
    // Sensor noise, read from a different place in every frame.
    m_noise.resize(m_room.size() + kNoiseSpread);
    for (size_t i = 0; i < m_noise.size(); ++i) {
        // The remainder is 0 to 6, so the noise runs from -3 to 3 levels.
        m_noise[i] = static_cast<int8_t>(Hash(static_cast<int32_t>(i), 7, 51) % 7) - 3;
    }
}

// Gives the head's box in pixels from the top left corner, using the same pose as RenderFrame.
// Nothing is returned while the figure is away or its head is wholly outside the picture.
std::optional<SceneBox> PatternSource::HeadAt(uint64_t index) const {
    const double w = m_format.width, h = m_format.height;
    const auto pose = PoseAt(index, w, h);
    if (!pose) {
        return std::nullopt;
    }
    // The hair's ellipse, turned by the tilt, bounds the head (the ears lie inside it).
    const double rx = kHairRx * h, ry = kHairRy * h, c = std::cos(pose->tilt),
                 s = std::sin(pose->tilt);
    const double cy = pose->headY - 0.012 * h * c, cx = pose->headX - 0.012 * h * s;
    // Half the width and height of a box around a turned ellipse; without tilt they are simply its
    // radii.
    const double halfW = std::hypot(rx * c, ry * s), halfH = std::hypot(rx * s, ry * c);
    const SceneBox box{std::max(0.0, cx - halfW), std::max(0.0, cy - halfH),
                       std::min(w, cx + halfW), std::min(h, cy + halfH)};
    // Clipping a head that is fully outside leaves the edges crossed or equal, for example a left
    // of 0 and a negative right.
    if (box.right <= box.left || box.bottom <= box.top) {
        return std::nullopt;
    }
    return box;
}

// Paints from back to front: room, body, then neck and head. It changes no member, so a frame can
// be rendered at any index and in any order.
std::vector<uint8_t> PatternSource::RenderFrame(uint64_t index) const {
    const uint32_t w = m_format.width, h = m_format.height;
    // The room with the camera's sensor noise: a few levels, new in every frame.
    std::vector<uint8_t> bgr(m_room.size());
    const uint32_t cycleIndex = static_cast<uint32_t>(index % kCycleFrames);
    // The offset depends on the place in the cycle, so the noise repeats with the pose and a whole
    // cycle later the frame is identical.
    const int8_t* noise =
        m_noise.data() + Hash(static_cast<int32_t>(cycleIndex), 3, 52) % kNoiseSpread;
    for (size_t i = 0; i < bgr.size(); ++i) {
        // The sum is an int, so 2 with noise of -3 is clamped to 0 before it is narrowed and does
        // not wrap to 255.
        bgr[i] = static_cast<uint8_t>(std::clamp(m_room[i] + noise[i], 0, 255));
    }
    const auto pose = PoseAt(index, w, h);
    if (!pose) {
        return ToLayout(std::move(bgr));
    }
    // Paints over a room pixel and adds the noise value used there before, so figure and room
    // share one grain. There is no bounds check; the loops below clip to the picture.
    auto put = [&](int x, int y, Colour c) {
        uint8_t* pixel = bgr.data() + (size_t(h - 1 - y) * w + x) * 3;
        const int n = noise[(size_t(h - 1 - y) * w + x) * 3];
        Store(pixel, {c.r + n, c.g + n, c.b + n});
    };
    // The body is a ready bitmap and can only be placed on whole pixels, hence the rounding; its
    // middle column belongs at bodyX.
    const int bodyLeft = static_cast<int>(std::lround(pose->bodyX)) - m_bodyHalfWidth;
    const int bodyTop = static_cast<int>(std::lround(pose->bodyY));
    const int bodyWidth = 2 * m_bodyHalfWidth;
    for (int by = std::max(0, -bodyTop); by < m_bodyHeight && bodyTop + by < int(h); ++by) {
        // Starting at -bodyLeft skips the columns left of the picture: with bodyLeft at -100 the
        // first one drawn is 100, at x = 0.
        for (int bx = std::max(0, -bodyLeft); bx < bodyWidth && bodyLeft + bx < int(w); ++bx) {
            const uint8_t* texel = m_body.data() + (size_t(by) * bodyWidth + bx) * 4;
            if (texel[3] != 0) {
                put(bodyLeft + bx, bodyTop + by,
                    Colour{double(texel[2]), double(texel[1]), double(texel[0])});
            }
        }
    }
    // Only a rectangle around head and neck is computed for each frame. It spans both headX and
    // bodyX because the neck slants between them, and it must be widened if the head or neck
    // outgrows it.
    const double reach = 0.12 * h;
    const int left = std::max(0, static_cast<int>(std::min(pose->headX, pose->bodyX) - reach));
    const int right = std::min(static_cast<int>(w),
                               static_cast<int>(std::max(pose->headX, pose->bodyX) + reach) + 1);
    const int top = std::max(0, static_cast<int>(pose->headY - 0.15 * h));
    const int bottom = std::min(static_cast<int>(h), static_cast<int>(pose->bodyY + 0.03 * h) + 1);
    // When the head is outside the picture the clipped limits cross and the loops do nothing.
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            if (const auto c = HeadAndNeckColour(*pose, x + 0.5, y + 0.5)) {
                put(x, y, *c);
            }
        }
    }
    return ToLayout(std::move(bgr));
}

// Taking the buffer by value lets callers move it in, so bottom-up BGR goes out again without a
// copy; the other layout gets a new buffer of the format's length.
std::vector<uint8_t> PatternSource::ToLayout(std::vector<uint8_t> bgr) const {
    if (m_format.layout == kLayoutBgrBottomUp) {
        return bgr;
    }
    std::vector<uint8_t> planar(m_format.length);
    BgrBottomUpToPlanar420(bgr.data(), m_format.width, m_format.height, planar.data());
    return planar;
}

FrameBytes PatternSource::NextFrame() {
    // The index may keep growing, since the pose and the noise both reduce it to a place in the
    // cycle.
    return FrameBytes(RenderFrame(m_index++));
}

std::string PatternSource::Describe() const {
    return "synthetic camera " + std::to_string(m_format.width) + "x" +
           std::to_string(m_format.height) + " layout " + std::to_string(m_format.layout);
}

}  // namespace zorvik::velmora
