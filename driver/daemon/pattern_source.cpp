#include "driver/daemon/pattern_source.h"

#include <cmath>
#include <optional>
#include <string>

#include "zorvik/pipeline/layout_convert.h"

namespace velmora {

namespace {

struct Bgr {
    uint8_t b, g, r;
};

constexpr Bgr kSkin{140, 172, 224};
constexpr Bgr kHair{30, 40, 60};
constexpr Bgr kFeature{40, 40, 70};
constexpr Bgr kShirt{150, 80, 40};

// Where the figure is in frame `index`, in pixels; nothing while the room is empty.
struct Figure {
    double x;  // centre of the head
    double y;
    double height;  // the frame's height: every size of the figure is a fraction of it
};

double SmoothStep(double t) {
    return t * t * (3.0 - 2.0 * t);
}

std::optional<Figure> FigureAt(uint64_t index, double width, double height) {
    constexpr double kPi = 3.14159265358979323846;
    const uint32_t t = static_cast<uint32_t>(index % PatternSource::kCycleFrames);
    const double restY = 0.42 * height;
    if (t < 45 || t >= 315) {
        return std::nullopt;
    }
    if (t < 105) {
        const double k = SmoothStep((t - 45) / 60.0);
        return Figure{-0.25 * width + k * 0.75 * width, restY, height};
    }
    if (t < 255) {
        const double u = t - 105;
        return Figure{0.5 * width + 0.12 * width * std::sin(2 * kPi * u / 150.0),
                      restY + 0.03 * height * std::sin(2 * kPi * u / 75.0), height};
    }
    const double k = SmoothStep((t - 255) / 60.0);
    return Figure{0.5 * width + k * 0.75 * width, restY, height};
}

bool InEllipse(double x, double y, double cx, double cy, double rx, double ry) {
    const double dx = (x - cx) / rx, dy = (y - cy) / ry;
    return dx * dx + dy * dy <= 1.0;
}

// The colour of the figure at pixel (x, y), if the figure covers it.
std::optional<Bgr> FigureColour(const Figure& f, double x, double y) {
    const double h = f.height;
    const double headRx = 0.085 * h, headRy = 0.115 * h;
    if (InEllipse(x, y, f.x, f.y, headRx, headRy)) {
        if (y < f.y - 0.055 * h) {
            return kHair;
        }
        const double eyeY = f.y - 0.01 * h, eyeR = 0.013 * h;
        if (InEllipse(x, y, f.x - 0.035 * h, eyeY, eyeR, eyeR) ||
            InEllipse(x, y, f.x + 0.035 * h, eyeY, eyeR, eyeR) ||
            InEllipse(x, y, f.x, f.y + 0.06 * h, 0.03 * h, 0.01 * h)) {
            return kFeature;
        }
        return kSkin;
    }
    if (std::abs(x - f.x) <= 0.035 * h && y >= f.y + 0.09 * h && y <= f.y + 0.18 * h) {
        return kSkin;  // neck
    }
    if (y >= f.y + 0.16 * h && InEllipse(x, y, f.x, f.y + 0.45 * h, 0.28 * h, 0.3 * h)) {
        return kShirt;
    }
    return std::nullopt;
}

Bgr RoomColour(double x, double y, double w, double h) {
    const double fx = x / w, fy = y / h;
    if (fy > 0.8) {  // wooden floor with boards
        const int board = static_cast<int>(fx * 12);
        const uint8_t shade = static_cast<uint8_t>(board % 2 ? 70 : 82);
        return Bgr{static_cast<uint8_t>(shade - 30), static_cast<uint8_t>(shade + 10),
                   static_cast<uint8_t>(shade + 50)};
    }
    if (fx > 0.62 && fx < 0.88 && fy > 0.12 && fy < 0.45) {  // window with a cross bar
        if (std::abs(fx - 0.75) < 0.008 || std::abs(fy - 0.285) < 0.01) {
            return Bgr{230, 235, 240};
        }
        return Bgr{235, static_cast<uint8_t>(200 + 30 * fy), 160};
    }
    if (fx > 0.08 && fx < 0.28 && fy > 0.18 && fy < 0.36) {  // a picture in its frame
        if (fx < 0.095 || fx > 0.265 || fy < 0.195 || fy > 0.345) {
            return Bgr{30, 60, 90};
        }
        return Bgr{60, 140, 70};
    }
    const uint8_t wall = static_cast<uint8_t>(200 - 40 * fy);  // lit from above
    return Bgr{static_cast<uint8_t>(wall - 40), static_cast<uint8_t>(wall - 10), wall};
}

}  // namespace

PatternSource::PatternSource(const FrameFormat& format)
    : m_format(format), m_room(size_t{format.width} * format.height * 3) {
    const double w = format.width, h = format.height;
    for (uint32_t y = 0; y < format.height; ++y) {
        uint8_t* row = m_room.data() + size_t{format.height - 1 - y} * format.width * 3;
        for (uint32_t x = 0; x < format.width; ++x) {
            const Bgr c = RoomColour(x + 0.5, y + 0.5, w, h);
            row[x * 3] = c.b;
            row[x * 3 + 1] = c.g;
            row[x * 3 + 2] = c.r;
        }
    }
}

std::vector<uint8_t> PatternSource::RenderFrame(uint64_t index) const {
    std::vector<uint8_t> bgr = m_room;
    const uint32_t w = m_format.width, h = m_format.height;
    if (const auto figure = FigureAt(index, w, h)) {
        const double reach = 0.3 * h;
        const int left = std::max(0, static_cast<int>(figure->x - reach));
        const int right = std::min(static_cast<int>(w), static_cast<int>(figure->x + reach) + 1);
        const int top = std::max(0, static_cast<int>(figure->y - 0.12 * h));
        for (int y = top; y < static_cast<int>(h); ++y) {
            uint8_t* row = bgr.data() + size_t(h - 1 - y) * w * 3;
            for (int x = left; x < right; ++x) {
                if (const auto c = FigureColour(*figure, x + 0.5, y + 0.5)) {
                    row[x * 3] = c->b;
                    row[x * 3 + 1] = c->g;
                    row[x * 3 + 2] = c->r;
                }
            }
        }
    }
    if (m_format.layout == kLayoutBgrBottomUp) {
        return bgr;
    }
    std::vector<uint8_t> planar(m_format.length);
    BgrBottomUpToPlanar420(bgr.data(), w, h, planar.data());
    return planar;
}

FrameBytes PatternSource::NextFrame() {
    return FrameBytes(RenderFrame(m_index++));
}

std::string PatternSource::Describe() const {
    return "synthetic camera " + std::to_string(m_format.width) + "x" +
           std::to_string(m_format.height) + " layout " + std::to_string(m_format.layout);
}

}  // namespace velmora
