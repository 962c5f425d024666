// What a script author does to try an animation: a small Y4M scene of known colours, scripts and
// pictures in a folder, the staged zorvik-render over them; and a pixel-by-pixel comparison of
// the frames it wrote with what the drawing rules make of the scene.
#pragma once

#include <gtest/gtest.h>
#include <QPointF>
#include <QRectF>
#include <QTemporaryDir>
#include <cstdint>
#include <functional>
#include <map>

#include <numeric>
#include <string>
#include <tuple>
#include <vector>

namespace zorvik {

struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

struct Yuv {
    int y = 16, u = 128, v = 128;
};

// The frame conversions of the engine: planar 4:2:0 to RGB per pixel, and RGB to Y per pixel and
// to U and V from the sums over a 2 x 2 block.
Rgb RgbOfYuv(Yuv c);
int LumaOf(Rgb c);
int BlueDifferenceOf(const Rgb (&block)[4]);
int RedDifferenceOf(const Rgb (&block)[4]);

// A scene frame: rectangles in script units (320 x 240 for every frame size), later ones on top.
// Their edges lie on even numbers, so that every 2 x 2 chroma block is of one colour.
struct SceneRect {
    QRectF rect;
    Yuv colour;
};
using SceneFrame = std::vector<SceneRect>;

// The colour of the scene pixel that holds the script point `at` on a frame `scale` times 320 x
// 240.
Rgb SceneColour(const SceneFrame& frame, QPointF at, int scale);

// A picture file of the test: one colour per pixel.
struct Picture {
    int width = 0, height = 0;
    std::function<Rgb(int x, int y)> pixel;
};
// The picture's colour at the continuous point `at` of its own coordinates, if it lies on it.
bool PictureColour(const Picture& picture, QPointF at, Rgb& colour);

// What one output pixel must be: the colour and how far each byte may be off.
struct Expected {
    Rgb colour;
    int tolerance = 0;
};
// A pixel whose value does not matter.
constexpr Expected kAnyColour{{0, 0, 0}, 255};
// Source over: `alpha` of `top` over `below`, as the drawing rules blend with an opacity.
Expected Blend(Rgb top, Rgb below, double alpha, int tolerance);

// The expected picture of one output frame as a function of the script point: the scene with the
// items drawn on it. `scene(f)` gives frame f of the input.
using SceneFn = std::function<const SceneFrame&(int frame)>;
using ModelFn = std::function<Expected(QPointF script, int frame, int scale)>;

// An output frame read back from a run: layout 0 (BGR bottom-up) or layout 1 (planar 4:2:0).
class OutputFrames {
public:
    OutputFrames(std::vector<uint8_t> bytes, int width, int height, int layout);
    int Count() const;
    Rgb ColourAt(int frame, int x, int y) const;  // layout 0
    int LumaAt(int frame, int x, int y) const;    // layout 1
    int BlueDifferenceAt(int frame, int bx, int by) const;
    int RedDifferenceAt(int frame, int bx, int by) const;
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int Layout() const { return m_layout; }

private:
    const uint8_t* Frame(int frame) const;
    std::vector<uint8_t> m_bytes;
    int m_width, m_height, m_layout;
    size_t m_frameBytes;
};

// A case table run at both frame sizes and in both layouts: (case index, scale (1: 320 x 240,
// 2: 640 x 480), layout).
using CaseParam = std::tuple<size_t, int, int>;

// 0 .. count - 1, the indices of a case table.
inline std::vector<size_t> CaseIndices(size_t count) {
    std::vector<size_t> indices(count);
    std::iota(indices.begin(), indices.end(), size_t{0});
    return indices;
}

// "<case name>_<width>x<height>_layout<n>".
inline std::string CaseParamName(const char* caseName, int scale, int layout) {
    return std::string(caseName) + (scale == 1 ? "_320x240" : "_640x480") + "_layout" +
           std::to_string(layout);
}

// Compares frame `frame` of `output` with `model`. A pixel is compared when the model gives the
// same colour at its centre and at the points `band` frame pixels around it, so that the pixels
// that interpolation may mix at an edge are left out. Returns "" or a report of the first
// mismatches, each with the pixel, what it is and what it should be.
std::string CompareFrame(const OutputFrames& output, int frame, const ModelFn& model, double band);

// A folder with the scene, the scripts and pictures, and the runs of the staged zorvik-render.
class RenderFolder {
public:
    RenderFolder();
    std::string Path(const std::string& name) const;
    void WriteScene(const std::string& name, int scale, int frames, const SceneFn& scene) const;
    void WritePicture(const std::string& name, const Picture& picture) const;
    void WriteText(const std::string& name, const std::string& text) const;
    // Runs zorvik-render over the scene with the scripts (and one more `option`); fails the test
    // when the tool fails, or when a script reports a failure other than `expectedFailure`.
    OutputFrames Render(const std::string& scene, int scale, int layout,
                        const std::vector<std::string>& scripts, const std::string& option = "",
                        const std::string& expectedFailure = "");
    // What the last run wrote on standard error (scripts may print there).
    const std::string& Errors() const { return m_errors; }

private:
    QTemporaryDir m_folder;
    int m_runs = 0;
    std::string m_errors;
};

}  // namespace zorvik
