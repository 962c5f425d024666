/*
 * Builds test input, runs the staged renderer over it and checks its raw output pixel by pixel
 * against a model. RenderFolder writes scenes, pictures and scripts into a temporary folder,
 * starts the tool as a child process and returns its output file as OutputFrames. CompareFrame
 * asks the model for the colour of every pixel, drops pixels near a colour edge, and compares the
 * rest in the run's layout. The integer colour conversions here supply the expected values, so
 * they must round exactly as the engine does. Input files have to be written before the run that
 * names them.
 */
#include "tests/xengine/render_check.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace zorvik {

namespace {

int Clamp(int v) {
    return std::clamp(v, 0, 255);
}

std::string Describe(Rgb c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) +
           ")";
}

// Each later match overwrites the earlier one, so the topmost rectangle wins; a point in no
// rectangle keeps the default Yuv, which converts to black. QRectF::contains counts the edges as
// inside, so callers pass pixel centres to avoid a point shared by two neighbours.
Yuv SceneYuv(const SceneFrame& frame, QPointF at) {
    Yuv colour;
    for (const SceneRect& part : frame) {
        if (part.rect.contains(at)) {
            colour = part.colour;
        }
    }
    return colour;
}

}  // namespace

// Fixed-point conversion scaled by 256, with 128 added to round before the shift. Y 235 with
// neutral chroma gives (298 * 219 + 128) >> 8 = 255. Y 255 would give 278 and Y 0 a negative
// value, hence the clamp.
Rgb RgbOfYuv(Yuv c) {
    const int C = c.y - 16, D = c.u - 128, E = c.v - 128;
    return {Clamp((298 * C + 409 * E + 128) >> 8), Clamp((298 * C - 100 * D - 208 * E + 128) >> 8),
            Clamp((298 * C + 516 * D + 128) >> 8)};
}

// The weights add up to 220, so white gives (220 * 255 + 128) >> 8 = 219, plus 16 = 235, and black
// gives 16. No clamp is needed for channels in 0..255.
int LumaOf(Rgb c) {
    return ((66 * c.r + 129 * c.g + 25 * c.b + 128) >> 8) + 16;
}

// The shift by 10 divides by 256 and by the four pixels at once, so the sums are rounded once, not
// per pixel. The weights cancel for grey, giving 128; four pure blue pixels give (112 * 1020 +
// 512) >> 10 = 112, so 240.
int BlueDifferenceOf(const Rgb (&block)[4]) {
    int r = 0, g = 0, b = 0;
    for (const Rgb& c : block) {
        r += c.r, g += c.g, b += c.b;
    }
    return uint8_t(((112 * b - 74 * g - 38 * r + 512) >> 10) + 128);
}

int RedDifferenceOf(const Rgb (&block)[4]) {
    int r = 0, g = 0, b = 0;
    for (const Rgb& c : block) {
        r += c.r, g += c.g, b += c.b;
    }
    return uint8_t(((112 * r - 94 * g - 18 * b + 512) >> 10) + 128);
}

Rgb SceneColour(const SceneFrame& frame, QPointF at, int scale) {
    // The pixel that holds the point (the nearest one for a point off the frame), looked up at
    // its centre (in script units).
    const double x = std::clamp(std::floor(at.x() * scale), 0.0, 320.0 * scale - 1);
    // At scale 2, a coordinate of 10.3 falls in pixel 20, whose centre is 20.5 / 2 = 10.25 script
    // units.
    const double y = std::clamp(std::floor(at.y() * scale), 0.0, 240.0 * scale - 1);
    const QPointF centre((x + 0.5) / scale, (y + 0.5) / scale);
    return RgbOfYuv(SceneYuv(frame, centre));
}

// The right and bottom borders are outside, so the truncated indices stay below width and height.
// When it returns false, `colour` is left untouched.
bool PictureColour(const Picture& picture, QPointF at, Rgb& colour) {
    if (at.x() < 0 || at.y() < 0 || at.x() >= picture.width || at.y() >= picture.height) {
        return false;
    }
    colour = picture.pixel(int(at.x()), int(at.y()));
    return true;
}

// Rounds to the nearest integer, halves away from zero: 255 over 0 at alpha 0.5 is 127.5 and
// becomes 128.
Expected Blend(Rgb top, Rgb below, double alpha, int tolerance) {
    const auto mix = [&](int t, int b) { return int(std::lround(t * alpha + b * (1 - alpha))); };
    return {{mix(top.r, below.r), mix(top.g, below.g), mix(top.b, below.b)}, tolerance};
}

// A 320 x 240 frame takes 230400 bytes in layout 0 and 115200 in the planar layout, where U and V
// add a quarter of the Y size each.
OutputFrames::OutputFrames(std::vector<uint8_t> bytes, int width, int height, int layout)
    : m_bytes(std::move(bytes)),
      m_width(width),
      m_height(height),
      m_layout(layout),
      m_frameBytes(layout == 0 ? size_t(width) * height * 3 : size_t(width) * height * 3 / 2) {}

// Integer division leaves out an incomplete frame at the end; an empty buffer gives 0.
int OutputFrames::Count() const {
    return int(m_bytes.size() / m_frameBytes);
}

const uint8_t* OutputFrames::Frame(int frame) const {
    return m_bytes.data() + size_t(frame) * m_frameBytes;
}

// `y` counts from the top, while the first stored row is the bottom one: y = 0 reads row height -
// 1. Rows are packed without padding and the bytes are swapped from BGR.
Rgb OutputFrames::ColourAt(int frame, int x, int y) const {
    const uint8_t* p = Frame(frame) + (size_t(m_height - 1 - y) * m_width + x) * 3;
    return {p[2], p[1], p[0]};
}

int OutputFrames::LumaAt(int frame, int x, int y) const {
    return Frame(frame)[size_t(y) * m_width + x];
}

int OutputFrames::BlueDifferenceAt(int frame, int bx, int by) const {
    return Frame(frame)[size_t(m_width) * m_height + size_t(by) * (m_width / 2) + bx];
}

// V follows Y and the quarter-size U plane, hence the offset of 5/4 of the Y size: 96000 for 320 x
// 240.
int OutputFrames::RedDifferenceAt(int frame, int bx, int by) const {
    return Frame(frame)[size_t(m_width) * m_height * 5 / 4 + size_t(by) * (m_width / 2) + bx];
}

namespace {

// The model's value for one pixel, or false when interpolation may mix colours there.
bool ExpectedPixel(const ModelFn& model, int frame, int scale, int x, int y, double band,
                   Expected& expected) {
    // Takes frame pixels and hands the model script units. At border pixels the band reaches past
    // the frame, so the model must accept points slightly outside it.
    const auto at = [&](double fx, double fy) {
        return model(QPointF(fx / scale, fy / scale), frame, scale);
    };
    const double cx = x + 0.5, cy = y + 0.5;
    expected = at(cx, cy);
    for (double dy : {-band, 0.0, band}) {
        for (double dx : {-band, 0.0, band}) {
            const Expected near = at(cx + dx, cy + dy);
            if (!(near.colour == expected.colour)) {
                return false;
            }
            // The loosest tolerance of the nine samples applies, so a black pixel beside
            // kAnyColour, which is also black, takes its 255.
            expected.tolerance = std::max(expected.tolerance, near.tolerance);
        }
    }
    return true;
}

// Counts every mismatch but keeps the text of the first eight, so a wholly wrong frame still gives
// a readable report.
class MismatchReport {
public:
    void Add(const std::string& line) {
        if (++m_count <= 8) {
            m_text << "\n  " << line;
        }
    }
    std::string Text() const {
        if (m_count == 0) {
            return "";
        }
        return std::to_string(m_count) + " mismatches:" + m_text.str() +
               (m_count > 8 ? "\n  ..." : "");
    }

private:
    int m_count = 0;
    std::ostringstream m_text;
};

bool Near(int value, int expected, int tolerance) {
    return std::abs(value - expected) <= tolerance;
}

// The frame pipeline marks every frame it hands back in bit 0 of its first 128 bytes: set in the
// even bytes, cleared in the odd ones. `index` is the byte's place in the payload.
int Marked(int value, size_t index) {
    if (index >= 128) {
        return value;
    }
    // For example 16 at index 4 becomes 17, and 235 at index 5 becomes 234.
    return index % 2 == 0 ? value | 1 : value & ~1;
}

}  // namespace

std::string CompareFrame(const OutputFrames& output, int frame, const ModelFn& model, double band) {
    // Must come before any pixel is read, since the accessors do no bounds checks of their own.
    if (frame >= output.Count()) {
        return "the run wrote " + std::to_string(output.Count()) + " frames, frame " +
               std::to_string(frame) + " is missing";
    }
    const int scale = output.Width() / 320, w = output.Width(), h = output.Height();
    // Filled for the whole frame first, because the chroma pass needs the same values again, four
    // pixels at a time.
    std::vector<Expected> expected(size_t(w) * h);
    std::vector<bool> known(size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            known[size_t(y) * w + x] =
                ExpectedPixel(model, frame, scale, x, y, band, expected[size_t(y) * w + x]);
        }
    }
    MismatchReport report;
    const auto pixel = [&](int x, int y) {
        return "frame " + std::to_string(frame) + " pixel (" + std::to_string(x) + ", " +
               std::to_string(y) + ")";
    };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (!known[size_t(y) * w + x]) {
                continue;
            }
            const Expected& e = expected[size_t(y) * w + x];
            if (output.Layout() == 0) {
                const Rgb got = output.ColourAt(frame, x, y);
                // Offset of the pixel's blue byte in the payload, the same as in ColourAt. The
                // marked bytes therefore belong to the left end of the bottom row here, but to the
                // top row's Y samples in layout 1.
                const size_t at = (size_t(h - 1 - y) * w + x) * 3;
                const Rgb want{Marked(e.colour.r, at + 2), Marked(e.colour.g, at + 1),
                               Marked(e.colour.b, at)};
                if (!Near(got.r, want.r, e.tolerance) || !Near(got.g, want.g, e.tolerance) ||
                    !Near(got.b, want.b, e.tolerance)) {
                    report.Add(pixel(x, y) + " is " + Describe(got) + ", expected " +
                               Describe(want) + " +-" + std::to_string(e.tolerance));
                }
            } else {
                // Y is rounded once more than each colour byte: one more step of slack.
                const int luma = Marked(LumaOf(e.colour), size_t(y) * w + x);
                // A tolerance of 0 stays exact; 2 becomes 3.
                const int slack = e.tolerance ? e.tolerance + 1 : 0;
                const int got = output.LumaAt(frame, x, y);
                if (!Near(got, luma, slack)) {
                    report.Add(pixel(x, y) + " has Y " + std::to_string(got) + ", expected " +
                               std::to_string(luma) + " +-" + std::to_string(slack) + " (of RGB " +
                               Describe(e.colour) + ")");
                }
            }
        }
    }
    if (output.Layout() == 1) {
        for (int by = 0; by < h / 2; ++by) {
            for (int bx = 0; bx < w / 2; ++bx) {
                Rgb block[4];
                int slack = 0;
                bool all = true;
                for (int k = 0; k < 4; ++k) {
                    // `k` walks the block row by row: k = 3 is the pixel at (2 * bx + 1, 2 * by +
                    // 1).
                    const size_t i = size_t(2 * by + k / 2) * w + 2 * bx + k % 2;
                    all = all && known[i];
                    block[k] = expected[i].colour;
                    slack = std::max(slack, expected[i].tolerance ? expected[i].tolerance + 1 : 0);
                }
                // One unknown pixel spoils the sums of the whole block, so the block is left out.
                if (!all) {
                    continue;
                }
                const int u = output.BlueDifferenceAt(frame, bx, by);
                const int v = output.RedDifferenceAt(frame, bx, by);
                // Marked is not applied: at these frame sizes U and V begin far beyond the first
                // 128 bytes.
                if (!Near(u, BlueDifferenceOf(block), slack) ||
                    !Near(v, RedDifferenceOf(block), slack)) {
                    report.Add("frame " + std::to_string(frame) + " chroma block of pixel (" +
                               std::to_string(2 * bx) + ", " + std::to_string(2 * by) +
                               ") has U, V " + std::to_string(u) + ", " + std::to_string(v) +
                               ", expected " + std::to_string(BlueDifferenceOf(block)) + ", " +
                               std::to_string(RedDifferenceOf(block)) + " +-" +
                               std::to_string(slack) + " (of RGB " + Describe(block[0]) + "...)");
                }
            }
        }
    }
    return report.Text();
}

// EXPECT rather than ASSERT, as a fatal assertion returns from the function and cannot be used in
// a constructor.
RenderFolder::RenderFolder() {
    EXPECT_TRUE(m_folder.isValid());
}

std::string RenderFolder::Path(const std::string& name) const {
    return (m_folder.path() + "/").toStdString() + name;
}

void RenderFolder::WriteScene(const std::string& name, int scale, int frames,
                              const SceneFn& scene) const {
    const int w = 320 * scale, h = 240 * scale;
    std::ofstream out(Path(name), std::ios::binary);
    out << "YUV4MPEG2 W" << w << " H" << h << " F25:1 Ip A1:1 C420jpeg\n";
    // One buffer serves all frames; each frame overwrites every Y, U and V byte of it.
    std::vector<char> planes(size_t(w) * h * 3 / 2);
    for (int f = 0; f < frames; ++f) {
        const SceneFrame& frame = scene(f);
        char* u = planes.data() + size_t(w) * h;
        char* v = u + size_t(w) * h / 4;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const Yuv c = SceneYuv(frame, QPointF((x + 0.5) / scale, (y + 0.5) / scale));
                planes[size_t(y) * w + x] = char(c.y);
                // Chroma comes from the top-left pixel of each block without averaging, which is
                // right only while the block has one colour.
                if (x % 2 == 0 && y % 2 == 0) {
                    u[size_t(y / 2) * (w / 2) + x / 2] = char(c.u);
                    v[size_t(y / 2) * (w / 2) + x / 2] = char(c.v);
                }
            }
        }
        out << "FRAME\n";
        out.write(planes.data(), std::streamsize(planes.size()));
    }
    // Stream errors persist, so this one check also catches a failed open or an earlier failed
    // write.
    ASSERT_TRUE(out.good()) << "cannot write " << Path(name);
}

void RenderFolder::WritePicture(const std::string& name, const Picture& picture) const {
    QImage image(picture.width, picture.height, QImage::Format_RGB32);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const Rgb c = picture.pixel(x, y);
            image.setPixel(x, y, qRgb(c.r, c.g, c.b));
        }
    }
    // The format is named explicitly, so it does not depend on the file's suffix.
    ASSERT_TRUE(image.save(QString::fromStdString(Path(name)), "PNG")) << name;
}

void RenderFolder::WriteText(const std::string& name, const std::string& text) const {
    std::ofstream out(Path(name), std::ios::binary);
    out << text;
    ASSERT_TRUE(out.good()) << "cannot write " << Path(name);
}

OutputFrames RenderFolder::Render(const std::string& scene, int scale, int layout,
                                  const std::vector<std::string>& scripts,
                                  const std::string& option, const std::string& expectedFailure) {
    // A new number for each run keeps earlier output files from being read as this run's result.
    const std::string out = Path("out" + std::to_string(++m_runs) + ".raw");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Points the per-user directories at the temporary folder, so that the run neither reads nor
    // changes the user's own.
    for (const char* name : {"XDG_RUNTIME_DIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
        environment.insert(name, m_folder.path());
    }
    // The tool keeps its interpreter to the end (never finalised), which a leak checker reports.
    if (!environment.contains("ASAN_OPTIONS")) {
        environment.insert("ASAN_OPTIONS", "detect_leaks=0");
    }
    QStringList arguments{"--in",     QString::fromStdString(Path(scene)),
                          "--layout", QString::number(layout),
                          "--out",    QString::fromStdString(out)};
    if (!option.empty()) {
        arguments << QString::fromStdString(option);
    }
    for (const std::string& script : scripts) {
        arguments << "--script" << QString::fromStdString(Path(script));
    }
    QProcess render;
    render.setProcessEnvironment(environment);
    render.start(
        QString::fromStdString(std::string(std::getenv("ZORVIK_STAGE_DIR")) + "/zorvik-render"),
        arguments);
    // Waits up to four minutes. The checks from here on are non-fatal because the function must
    // return a value, so the steps below run even after a failure.
    EXPECT_TRUE(render.waitForFinished(240000)) << "zorvik-render did not finish";
    m_errors = render.readAllStandardError().toStdString();
    const std::string& errors = m_errors;
    EXPECT_EQ(render.exitStatus(), QProcess::NormalExit) << errors;
    EXPECT_EQ(render.exitCode(), 0) << errors;
    // Without an expected failure, "world:" on standard error counts as a script failure. With
    // one, only the presence of that text is checked.
    if (expectedFailure.empty()) {
        EXPECT_EQ(errors.find("world:"), std::string::npos) << "a script failed: " << errors;
    } else {
        EXPECT_NE(errors.find(expectedFailure), std::string::npos)
            << "no report \"" << expectedFailure << "\" in: " << errors;
    }
    std::ifstream in(out, std::ios::binary);
    // If the output file could not be opened, this is empty and CompareFrame reports the frame as
    // missing.
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    return OutputFrames(std::move(bytes), 320 * scale, 240 * scale, layout);
}

}  // namespace zorvik
