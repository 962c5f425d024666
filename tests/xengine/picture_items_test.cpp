// Scripts written from docs/SCRIPTING.md alone draw pictures, snapshots, frame regions, a zoom and
// a blue-screen replacement at known places; zorvik-render runs them over scenes of known colours
// at 320 x 240 and 640 x 480 in both layouts, and every output pixel is compared with what the
// drawing rules make of the scene (pixels that interpolation may mix at an edge are left out).
#include <gtest/gtest.h>

#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/animated_gif.h"
#include "tests/xengine/render_check.h"

namespace zorvik {

namespace {

// Chroma 128 is neutral, so the three channels of the grey are equal: (126 - 16) * 255 / 219 is
// about 128.
constexpr Yuv kGrey{126, 128, 128};  // RGB (128, 128, 128)
constexpr Yuv kTeal{110, 150, 100};  // RGB (65, 124, 154)
constexpr Yuv kRed{82, 90, 240};     // RGB (255, 1, 0)
constexpr Yuv kGreen{150, 60, 80};   // RGB (79, 222, 19)
constexpr Yuv kNavy{60, 200, 120};   // RGB (38, 30, 196)

// The index is 2 for the bottom half plus 1 for the right half, so pixel (30, 15) of the 40 x 20
// picture has index 3, yellow. Four different corners make a mirrored or turned picture visible.
const Rgb kQuadColours[4] = {{230, 30, 30}, {30, 200, 60}, {40, 60, 220}, {240, 220, 40}};
constexpr Rgb kSolid{200, 40, 120};
constexpr Rgb kLawn{20, 200, 40};

// 40 x 20: red top left, green top right, blue bottom left, yellow bottom right.
const Picture kQuad{40, 20, [](int x, int y) { return kQuadColours[(y >= 10) * 2 + (x >= 20)]; }};
// With a single colour inside, only the place, the size and the opacity of a drawing can differ
// from the model.
const Picture kSolidPicture{20, 40, [](int, int) { return kSolid; }};
const Picture kSmallSolid{20, 20, [](int, int) { return kSolid; }};
// Drawn at ten times its size, this picture covers the frame of 320 x 240 script units exactly.
const Picture kLawnPicture{32, 24, [](int, int) { return kLawn; }};
// kQuad at 25 times its size, and a picture 1 % wider than a 320 x 240 frame.
const Picture kBig{1000, 500,
                   [](int x, int y) { return kQuadColours[(y >= 250) * 2 + (x >= 500)]; }};
// The 1 % limit for 320 is 323.2, so a width of 323 is just within it.
const Picture kEdge{323, 240, [](int, int) { return kSolid; }};
// The frames of untimed.gif (8 x 8, delays 7, 0, 0 hundredths: shown one per draw) and of
// timed.gif (8 x 8, delays 0, 5, 5: the frames end at 50, 100 and 150 ms).
const Rgb kGifFrames[3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};

// Stands in front of the scripts of the cases. The pictures are looked up beside the script file,
// so a test must write them into the same folder. place() is calcMatrix with the shears left at 0,
// and its defaults mean no scaling, turning, mirroring or centring.
const std::string kPrologue = R"(import os

import basic_anim

HERE = os.path.dirname(os.path.abspath(__file__))
QUAD = os.path.join(HERE, "quad.png")
SOLID = os.path.join(HERE, "solid.png")
SMALL = os.path.join(HERE, "small.png")
LAWN = os.path.join(HERE, "lawn.png")
BIG = os.path.join(HERE, "big.png")
EDGE = os.path.join(HERE, "edge.png")
UNTIMED = os.path.join(HERE, "untimed.gif")
TIMED = os.path.join(HERE, "timed.gif")


def place(tx, ty, w, h, sx=1, sy=1, angle=0, cx=0, cy=0, flip_h=0, flip_v=0, centre=0):
    return basic_anim.calcMatrix(None, tx, ty, centre, w, h, sx, sy, 0, 0, angle, cx, cy,
                                 flip_h, flip_v)


)";

// An item of the model: a rectangle of the output (script units) whose colour comes from
// `paint`, given the script point and the colour below it.
struct Layer {
    // The rectangle limits where paint is asked at all. It has to enclose the whole drawing, and a
    // paint that draws nothing at a point hands back the colour below.
    QRectF rect;
    std::function<Expected(QPointF at, Rgb below, int frame, int scale)> paint;
};

// The picture drawn through the inverse placement `itemAt` (script point -> picture point).
Layer PictureLayer(QRectF rect, const Picture& picture, std::function<QPointF(QPointF)> itemAt,
                   double alpha = 1.0) {
    // The picture is captured by reference and has to outlive the layer, as the constants above
    // do; the placement and the alpha are copied. Outside the picture the colour below stays. An
    // opaque picture gives its own colour, a translucent one a mix of both.
    return {rect, [=, &picture](QPointF at, Rgb below, int, int) {
                Rgb colour;
                if (!PictureColour(picture, itemAt(at), colour)) {
                    return Expected{below};
                }
                return alpha >= 1.0 ? Expected{colour} : Blend(colour, below, alpha, 1);
            }};
}

// A copy of the input frame: the script point maps to the scene point `sourceAt`.
Layer SceneLayer(
    QRectF rect, SceneFn scene, std::function<QPointF(QPointF)> sourceAt,
    std::function<int(int)> sourceFrame = [](int f) { return f; }) {
    // The colour below is ignored, since a copy of the frame is opaque. The frame number passes
    // through sourceFrame first, which lets a snapshot show an earlier frame than the one being
    // drawn.
    return {rect, [=](QPointF at, Rgb, int frame, int scale) {
                return Expected{SceneColour(scene(sourceFrame(frame)), sourceAt(at), scale)};
            }};
}

// One script with the scene it runs over and the model of its output. The table below fills these
// fields by position, so a new field belongs at the end, and a case that needs a late field has to
// spell out the ones before it.
struct PictureCase {
    const char* name;
    std::string draw;  // the class Animation, after the prologue
    SceneFn scene;
    std::function<std::vector<Layer>()> layers;
    double band = 0.5;  // script units around an edge that interpolation may mix
    int frames = 3;
    // By default only the last of the three frames is compared, when the scripts have already
    // drawn twice.
    std::vector<int> checked = {2};
    // The output below the layers: the scene itself, unless a zoom changes it.
    std::function<QPointF(QPointF)> backgroundAt = [](QPointF at) { return at; };
    std::string second = "";  // a second script, started after the first
    bool faceTracking = false;
    std::string failure = "";  // the report a script's failure must give; @ is the line of `raise`
};

SceneFn Plain(Yuv colour) {
    // The frame lives inside the function object and is returned by reference, so the reference
    // holds only as long as that object, or the copy that was called, is alive.
    return [frame = SceneFrame{{QRectF(0, 0, 320, 240), colour}}](int) -> const SceneFrame& {
        return frame;
    };
}

// Grey above, teal below the middle.
const SceneFrame& TwoTone(int) {
    // Later rectangles cover earlier ones: the teal half is painted over a grey that fills the
    // whole frame.
    static const SceneFrame frame{{QRectF(0, 0, 320, 240), kGrey},
                                  {QRectF(0, 120, 320, 120), kTeal}};
    return frame;
}

// A teal square (40, 40, 40, 40) with a red corner (40, 40, 10, 10) on grey; from frame 1 on the
// square is navy (so that a snapshot of frame 0 shows what the live frame no longer does).
const SceneFrame& SquareScene(int frame) {
    // The red corners come after the blocks they lie on, as later rectangles cover earlier ones.
    // They mark the top left of each block, so a copy that is shifted or taken from the wrong
    // place does not match.
    static const auto make = [](Yuv square) {
        return SceneFrame{{QRectF(0, 0, 320, 240), kGrey},
                          {QRectF(40, 40, 40, 40), square},
                          {QRectF(40, 40, 10, 10), kRed},
                          {QRectF(120, 90, 80, 60), kGreen},
                          {QRectF(120, 90, 20, 10), kRed}};
    };
    static const SceneFrame first = make(kTeal), later = make(kNavy);
    // Only frame 0 has the teal square; the other frames share one scene.
    return frame == 0 ? first : later;
}

// The keyer's scene. Frames 0 to 2 are the background: grey, with its left half flickering
// (luma 120, 126, 132, so the learned range is RGB 121 to 135 there). From frame 3 on a red
// "person" stands on the right, and three patches on the left differ from the learned range by
// 7 (on the ramp of tolerance 10), by nothing, and by 21 (far outside).
const SceneFrame& KeyerScene(int frame) {
    static const std::vector<SceneFrame> frames = [] {
        std::vector<SceneFrame> made;
        for (int f = 0; f < 3; ++f) {
            made.push_back({{QRectF(0, 0, 320, 240), kGrey},
                            {QRectF(0, 0, 160, 240), Yuv{120 + 6 * f, 128, 128}}});
        }
        // The patches become grey 142, 126 and 156 in RGB. Against the range 121 to 135 that is 7
        // above it, inside it, and 21 above it.
        made.push_back({{QRectF(0, 0, 320, 240), kGrey},
                        {QRectF(200, 60, 80, 120), kRed},
                        {QRectF(20, 20, 40, 40), Yuv{138, 128, 128}},
                        {QRectF(20, 100, 40, 40), Yuv{124, 128, 128}},
                        {QRectF(20, 160, 40, 40), Yuv{150, 128, 128}}});
        return made;
    }();
    // Four scenes are stored; any later frame repeats the last one, so frame 4 shows the same as
    // frame 3.
    return frames[std::min<size_t>(frame, frames.size() - 1)];
}

// Must equal the number the blue_screen script passes to createBlueScreen, because the expected
// ramp is computed from it.
constexpr int kKeyerTolerance = 10;

// The keyed picture over `below`: learned from frames 0 (when the keyer is made) to 2 (the third
// draw, which completes the learning and is the first one drawn).
Expected Keyed(QPointF at, Rgb below, int frame, int scale) {
    // Until the third draw the keyer is still learning and draws nothing, so what lies below shows
    // unchanged.
    if (frame < 2) {
        return {below};
    }
    // The range starts inside out, so the first colour seen sets both ends.
    Rgb low{255, 255, 255}, high{0, 0, 0};
    // The range is learned for each point on its own. The left half gets 121 to 135 from its
    // flicker, the right half a single value.
    for (int f = 0; f <= 2; ++f) {
        const Rgb c = SceneColour(KeyerScene(f), at, scale);
        low = {std::min(low.r, c.r), std::min(low.g, c.g), std::min(low.b, c.b)};
        high = {std::max(high.r, c.r), std::max(high.g, c.g), std::max(high.b, c.b)};
    }
    const Rgb c = SceneColour(KeyerScene(frame), at, scale);
    // How far a channel lies outside its learned range: 0 inside it, 7 for 142 against 121 to 135.
    const auto distance = [](int value, int lo, int hi) {
        return value > hi ? value - hi : value < lo ? lo - value : 0;
    };
    // The channel that differs most decides, so a change of hue counts even if the other channels
    // stay in range.
    const int d = std::max(
        {distance(c.r, low.r, high.r), distance(c.g, low.g, high.g), distance(c.b, low.b, high.b)});
    const int t = kKeyerTolerance;
    // Below half the tolerance the point is background, above one and a half times it is
    // foreground, and between them alpha rises evenly. With tolerance 10, a distance of 21 gives
    // 255 and one of 7 gives (14 - 10) / 20 * 255 = 51, a fifth.
    const int alpha = 2 * d > 3 * t ? 255 : 2 * d < t ? 0 : int((2.0 * d - t) / (2.0 * t) * 255);
    return Blend(c, below, alpha / 255.0, alpha == 0 || alpha == 255 ? 0 : 2);
}

// Used for inverse placements, hence the signs: a picture drawn at (20, 180) is looked up by
// shifting the output point by (-20, -180).
QPointF Shift(QPointF at, double dx, double dy) {
    return {at.x() + dx, at.y() + dy};
}

// The table is built on the first call and stays for the whole program, so references into it
// remain valid. The tests address a case by its index, while its name goes into the name of the
// test. Layers are listed in the order in which the scripts draw, since each one paints over the
// result of those before.
const std::vector<PictureCase>& Cases() {
    static const std::vector<PictureCase> cases = {
        {"placed_and_scaled", R"(
class Animation:
    def __init__(self):
        basic_anim.loadImage(QUAD, self)
        if basic_anim.getImgSize(QUAD) != (40, 20):
            raise ValueError("getImgSize gave %r" % (basic_anim.getImgSize(QUAD),))

    def draw(self):
        # without face tracking every rectangle is the whole frame, in script units
        whole = (0, 0, 320, 240)
        rects = (basic_anim.getBufferRect(), basic_anim.getCalculatedZoom(),
                 basic_anim.getSlowFaceLocation(), basic_anim.getFastFaceLocation())
        if basic_anim.isFaceTrackingActive() != 0 or rects != (whole,) * 4:
            raise ValueError("geometry %r" % (rects,))
        basic_anim.drawImgAnimItem(QUAD, 100, 0, 0, 0, place(100, 60, 40, 20, 2, 2), self)
        basic_anim.drawImgAnimItem(QUAD, 100, 0, 0, 0, place(20, 180, 40, 20), self)
        # centre 1: the item's middle (20, 10) goes to (250, 60), scaled by 1.5 about it
        basic_anim.drawImgAnimItem(QUAD, 100, 0, 0, 0, place(250, 60, 40, 20, 1.5, 1.5, centre=1),
                                   self)
        # a negative scale counts as 0.01: a speck, no mirror
        basic_anim.drawImgAnimItem(QUAD, 100, 0, 0, 0, place(200, 200, 40, 20, -2, -2), self)
        return True

    def stop(self):
        basic_anim.unloadImage(QUAD, self)
)",
         Plain(kGrey),
         [] {
             // Doubling turns 40 x 20 into 80 x 40 at (100, 60). The centred one is 60 x 30 at
             // scale 1.5, so its corner is (250 - 30, 60 - 15) = (220, 45).
             return std::vector<Layer>{
                 PictureLayer(
                     QRectF(100, 60, 80, 40), kQuad,
                     [](QPointF p) { return QPointF((p.x() - 100) / 2, (p.y() - 60) / 2); }),
                 PictureLayer(QRectF(20, 180, 40, 20), kQuad,
                              [](QPointF p) { return Shift(p, -20, -180); }),
                 PictureLayer(
                     QRectF(220, 45, 60, 30), kQuad,
                     [](QPointF p) { return QPointF((p.x() - 220) / 1.5, (p.y() - 45) / 1.5); }),
                 // The speck: at most a pixel at (200, 200), left out of the comparison.
                 {QRectF(199, 199, 2, 2), [](QPointF, Rgb, int, int) { return kAnyColour; }},
             };
         },
         1.0},
        {"high_quality", R"(
class Animation:
    def __init__(self):
        basic_anim.loadImage(QUAD, self)

    def draw(self):
        basic_anim.drawImgAnimItem(QUAD, 100, 0, 1, 0, place(100, 60, 40, 20, 2, 2), self)
        basic_anim.drawImgAnimItem(QUAD, 100, 0, 1, 0, place(20, 180, 40, 20), self)
        return True

    def stop(self):
        basic_anim.unloadImage(QUAD, self)
)",
         Plain(kGrey),
         [] {
             // The placements are two of those in the case before, now drawn in high quality. That
             // smoothing reaches further, so the band at the end of this case is 4 script units,
             // two source pixels at twice the size.
             return std::vector<Layer>{
                 PictureLayer(
                     QRectF(100, 60, 80, 40), kQuad,
                     [](QPointF p) { return QPointF((p.x() - 100) / 2, (p.y() - 60) / 2); }),
                 PictureLayer(QRectF(20, 180, 40, 20), kQuad,
                              [](QPointF p) { return Shift(p, -20, -180); }),
             };
         },
         2.0 * 2},
        {"alpha_over_two_backgrounds", R"(
ALPHAS = (50, 20, 0, 250, 99)


class Animation:
    def __init__(self):
        basic_anim.loadImage(SOLID, self)

    def draw(self):
        for i, alpha in enumerate(ALPHAS):
            basic_anim.drawImgAnimItem(SOLID, alpha, 0, 0, 0, place(20 + 60 * i, 100, 20, 40), self)
        basic_anim.drawImgAnimItem(SOLID, 50, 0, 1, 0, place(20, 160, 20, 40), self)  # high quality
        return True

    def stop(self):
        basic_anim.unloadImage(SOLID, self)
)",
         TwoTone,
         [] {
             std::vector<Layer> layers;
             // The script's percentages in its own order: 50, 20, 0, 250 and 99. An alpha of 0
             // leaves the background alone, and 250 counts as fully opaque.
             const double alphas[] = {0.5, 0.2, 0.0, 1.0, 0.99};
             for (int i = 0; i < 5; ++i) {
                 // The same steps as in the script: 20, 80, 140, 200 and 260. The pictures reach
                 // from y = 100 to 140 and so lie half on grey and half on teal, which shows that
                 // the mix takes the colour really below it.
                 const double x = 20 + 60 * i;
                 layers.push_back(PictureLayer(
                     QRectF(x, 100, 20, 40), kSolidPicture,
                     [x](QPointF p) { return Shift(p, -x, -100); }, alphas[i]));
             }
             // The same mix of one half through the high quality path, this time wholly over teal.
             layers.push_back(PictureLayer(
                 QRectF(20, 160, 20, 40), kSolidPicture,
                 [](QPointF p) { return Shift(p, -20, -160); }, 0.5));
             return layers;
         }},
        {"rotated_and_sheared", R"(
class Animation:
    def __init__(self):
        basic_anim.loadImage(QUAD, self)

    def draw(self):
        # 90 degrees about the picture's own middle, then moved by (100, 50)
        basic_anim.drawImgAnimItem(QUAD, 100, 0, 0, 0, place(100, 50, 40, 20, angle=90, cx=20, cy=10),
                                   self)
        # centred on (220, 120), half a turn
        basic_anim.drawImgAnimItem(QUAD, 100, 0, 0, 0, place(220, 120, 40, 20, angle=180, centre=1),
                                   self)
        # centred on (60, 180), a quarter turn back
        basic_anim.drawImgAnimItem(QUAD, 100, 0, 0, 0, place(60, 180, 40, 20, angle=-90, centre=1),
                                   self)
        # sheared: x moves by shearX times y, y by shearY times x
        basic_anim.drawImgAnimItem(QUAD, 100, 0, 0, 0, basic_anim.calcMatrix(
            None, 200, 160, 0, 40, 20, 1, 1, 1, 0, 0, 0, 0, 0, 0), self)
        basic_anim.drawImgAnimItem(QUAD, 100, 0, 0, 0, basic_anim.calcMatrix(
            None, 260, 20, 0, 40, 20, 1, 1, 0, 0.5, 0, 0, 0, 0, 0), self)
        return True

    def stop(self):
        basic_anim.unloadImage(QUAD, self)
)",
         Plain(kGrey),
         [] {
             // Rotation turns x towards y (clockwise on the screen, y pointing down).
             return std::vector<Layer>{
                 PictureLayer(QRectF(110, 40, 20, 40), kQuad,
                              [](QPointF p) { return QPointF(p.y() - 40, 130 - p.x()); }),
                 PictureLayer(QRectF(200, 110, 40, 20), kQuad,
                              [](QPointF p) { return QPointF(240 - p.x(), 130 - p.y()); }),
                 PictureLayer(QRectF(50, 160, 20, 40), kQuad,
                              [](QPointF p) { return QPointF(200 - p.y(), p.x() - 50); }),
                 PictureLayer(
                     QRectF(200, 160, 60, 20), kQuad,
                     [](QPointF p) { return QPointF(p.x() - 200 - (p.y() - 160), p.y() - 160); }),
                 PictureLayer(QRectF(260, 20, 40, 40), kQuad,
                              [](QPointF p) {
                                  // Undoes the shear: at x = 280 the picture has sunk by 0.5 * 20
                                  // = 10, so the output point (280, 35) shows picture point (20,
                                  // 5). The full width of 40 adds 20 to the height, hence the
                                  // rectangle of 40 x 40.
                                  return QPointF(p.x() - 260, p.y() - 20 - 0.5 * (p.x() - 260));
                              }),
             };
         },
         1.0},
        {"flipped", R"(
class Animation:
    def __init__(self):
        basic_anim.loadImage(QUAD, self)

    def draw(self):
        basic_anim.drawImgAnimItem(QUAD, 100, 0, 0, 0, place(20, 20, 40, 20, flip_h=1), self)
        basic_anim.drawImgAnimItem(QUAD, 100, 0, 0, 0, place(100, 20, 40, 20, flip_v=1), self)
        basic_anim.drawImgAnimItem(QUAD, 100, 0, 0, 0, place(180, 20, 40, 20, flip_h=1, flip_v=1),
                                   self)
        # only exactly 1 mirrors
        basic_anim.drawImgAnimItem(QUAD, 100, 0, 0, 0, place(260, 20, 40, 20, flip_h=2, flip_v=2),
                                   self)
        # mirrored within its width first, then centred on (160, 160) and doubled
        basic_anim.drawImgAnimItem(QUAD, 100, 0, 0, 0,
                                   place(160, 160, 40, 20, 2, 2, flip_h=1, centre=1), self)
        return True

    def stop(self):
        basic_anim.unloadImage(QUAD, self)
)",
         Plain(kGrey),
         [] {
             // A mirrored axis counts down from the far edge: output x = 25 in the first picture
             // shows picture x = 60 - 25 = 35. The fourth has flags of 2 and stays as it is. The
             // last is 80 x 40 around (160, 160), so x = 130 shows (200 - 130) / 2 = 35.
             return std::vector<Layer>{
                 PictureLayer(QRectF(20, 20, 40, 20), kQuad,
                              [](QPointF p) { return QPointF(60 - p.x(), p.y() - 20); }),
                 PictureLayer(QRectF(100, 20, 40, 20), kQuad,
                              [](QPointF p) { return QPointF(p.x() - 100, 40 - p.y()); }),
                 PictureLayer(QRectF(180, 20, 40, 20), kQuad,
                              [](QPointF p) { return QPointF(220 - p.x(), 40 - p.y()); }),
                 PictureLayer(QRectF(260, 20, 40, 20), kQuad,
                              [](QPointF p) { return Shift(p, -260, -20); }),
                 PictureLayer(
                     QRectF(120, 140, 80, 40), kQuad,
                     [](QPointF p) { return QPointF((200 - p.x()) / 2, (p.y() - 140) / 2); }),
             };
         },
         1.0},
        {"snapshots", R"(
class Animation:
    def __init__(self):
        self.first = None

    def draw(self):
        if self.first is None:  # the square as it was on the first frame
            self.first = basic_anim.createSnapAnimItem((40, 40, 40, 40), 1, 1, 0)
        basic_anim.drawSnapAnimItem(self.first, 100, 0, 0, place(200, 20, 40, 40))
        now = basic_anim.createSnapAnimItem((40, 40, 40, 40), 1, 1, 0)
        basic_anim.drawSnapAnimItem(now, 100, 0, 0, place(200, 120, 40, 40))
        basic_anim.drawSnapAnimItem(now, 100, 0, 1, place(260, 120, 40, 40))  # high quality
        basic_anim.releaseSnapAnimItem(now)
        wide = basic_anim.createSnapAnimItem((40, 40, 40, 40), 2, 1, 0)
        basic_anim.drawSnapAnimItem(wide, 100, 0, 0, place(100, 180, 80, 40))
        basic_anim.releaseSnapAnimItem(wide)
        return True

    def stop(self):
        if self.first is not None:
            basic_anim.releaseSnapAnimItem(self.first)
)",
         SquareScene,
         [] {
             // The first copy reads frame 0 whatever frame is checked, so it must still show the
             // teal square where the other copies show navy. The last one was taken at twice the
             // width, so two script units across correspond to one of the scene: x = 140 shows
             // scene x = 60.
             return std::vector<Layer>{
                 SceneLayer(
                     QRectF(200, 20, 40, 40), SquareScene,
                     [](QPointF p) { return Shift(p, -160, 20); }, [](int) { return 0; }),
                 SceneLayer(QRectF(200, 120, 40, 40), SquareScene,
                            [](QPointF p) { return Shift(p, -160, -80); }),
                 SceneLayer(QRectF(260, 120, 40, 40), SquareScene,
                            [](QPointF p) { return Shift(p, -220, -80); }),
                 SceneLayer(QRectF(100, 180, 80, 40), SquareScene,
                            [](QPointF p) { return QPointF((p.x() - 100) / 2 + 40, p.y() - 140); }),
             };
         },
         1.0},
        {"frame_regions", R"(
class Animation:
    def draw(self):
        basic_anim.drawBufferAnimItem((40, 40, 40, 40), 100, 0, 0, 0, place(200, 120, 40, 40))
        basic_anim.drawBufferAnimItem((40, 40, 40, 40), 100, 0, 1, 0, place(260, 120, 40, 40))
        basic_anim.drawBufferAnimItem((120, 90, 80, 60), 50, 0, 0, 0, place(200, 20, 80, 60))
        return True
)",
         SquareScene,
         [] {
             // The first two layers are the same region drawn in normal and in high quality. Both
             // read the frame being drawn and not an older one, so the square is navy in the
             // checked frame.
             return std::vector<Layer>{
                 SceneLayer(QRectF(200, 120, 40, 40), SquareScene,
                            [](QPointF p) { return Shift(p, -160, -80); }),
                 SceneLayer(QRectF(260, 120, 40, 40), SquareScene,
                            [](QPointF p) { return Shift(p, -220, -80); }),
                 {QRectF(200, 20, 80, 60),
                  [](QPointF p, Rgb below, int frame, int scale) {
                      // The region at (120, 90) is drawn at (200, 20), so the way back is 80 to
                      // the left and 70 down. At 50 % it is mixed with the scene below it.
                      return Blend(SceneColour(SquareScene(frame), Shift(p, -80, 70), scale), below,
                                   0.5, 1);
                  }},
             };
         }},
        {"zoom_and_follow_zoom",
         R"(
class Animation:
    def __init__(self):
        basic_anim.loadImage(SMALL, self)

    def zoom(self):
        return (80, 60, 160, 120)

    def draw(self):
        # run with face tracking on: the zoom asked for is the calculated zoom now
        if basic_anim.isFaceTrackingActive() != 1:
            raise ValueError("face tracking is off")
        if basic_anim.getCalculatedZoom() != (80, 60, 160, 120):
            raise ValueError("the zoom is %r" % (basic_anim.getCalculatedZoom(),))
        if basic_anim.getBufferRect() != (0, 0, 320, 240):
            raise ValueError("the frame is %r" % (basic_anim.getBufferRect(),))
        # placed on the unzoomed frame: moves and grows with the zoom
        basic_anim.drawImgAnimItem(SMALL, 100, 1, 0, 0, place(100, 70, 20, 20), self)
        # placed on the screen
        basic_anim.drawImgAnimItem(SMALL, 100, 0, 0, 0, place(250, 180, 20, 20), self)
        # the zoomed frame's top left corner, and the unzoomed frame's green block
        basic_anim.drawBufferAnimItem((0, 0, 40, 40), 100, 0, 0, 1, place(260, 0, 40, 40))
        basic_anim.drawBufferAnimItem((120, 90, 40, 30), 100, 0, 0, 0, place(0, 200, 40, 30))
        # a part of the unzoomed frame, placed on the unzoomed frame
        basic_anim.drawBufferAnimItem((40, 40, 40, 40), 100, 1, 0, 0, place(100, 110, 40, 40))
        zoomed = basic_anim.createSnapAnimItem((0, 0, 40, 40), 1, 1, 1)
        basic_anim.drawSnapAnimItem(zoomed, 100, 0, 0, place(200, 0, 40, 40))
        basic_anim.releaseSnapAnimItem(zoomed)
        return True

    def stop(self):
        basic_anim.unloadImage(SMALL, self)
)",
         SquareScene,
         [] {
             // A quarter of the frame fills the output, so two output units are one scene unit:
             // output (0, 0) shows scene (80, 60) and (320, 240) shows (240, 180).
             const auto zoomedAt = [](QPointF p) {
                 return QPointF(80 + p.x() / 2, 60 + p.y() / 2);
             };
             // What follows the zoom is moved and enlarged with it: the picture placed at (100,
             // 70) appears at ((100 - 80) * 2, (70 - 60) * 2) = (40, 20) with doubled size. What
             // does not follow keeps its place on the screen. Regions of the zoomed frame are read
             // through zoomedAt, regions of the unzoomed one straight from the scene.
             return std::vector<Layer>{
                 PictureLayer(
                     QRectF(40, 20, 40, 40), kSmallSolid,
                     [](QPointF p) { return QPointF((p.x() - 40) / 2, (p.y() - 20) / 2); }),
                 PictureLayer(QRectF(250, 180, 20, 20), kSmallSolid,
                              [](QPointF p) { return Shift(p, -250, -180); }),
                 SceneLayer(QRectF(260, 0, 40, 40), SquareScene,
                            [=](QPointF p) { return zoomedAt(Shift(p, -260, 0)); }),
                 SceneLayer(QRectF(0, 200, 40, 30), SquareScene,
                            [](QPointF p) { return Shift(p, 120, -110); }),
                 SceneLayer(QRectF(200, 0, 40, 40), SquareScene,
                            [=](QPointF p) { return zoomedAt(Shift(p, -200, 0)); }),
                 SceneLayer(QRectF(40, 100, 80, 80), SquareScene,
                            [](QPointF p) {
                                // The region was placed at (100, 110) on the unzoomed frame, which
                                // the zoom turns into (40, 100) and 80 x 80. The output point (80,
                                // 140) therefore shows scene point (60, 60).
                                return QPointF(40 + (p.x() - 40) / 2, 40 + (p.y() - 100) / 2);
                            }),
             };
         },
         1.0,
         3,
         {2},
         [](QPointF p) { return QPointF(80 + p.x() / 2, 60 + p.y() / 2); },
         R"(
class Animation:
    def zoom(self):
        return (0, 0, 100, 100)  # started second: the first script's zoom decides

    def draw(self):
        return True
)",
         true},
        {"failing_script_is_stopped",
         R"(
class Animation:
    def __init__(self):
        basic_anim.loadImage(SOLID, self)

    def draw(self):
        basic_anim.drawImgAnimItem(SOLID, 100, 0, 0, 0, place(100, 100, 20, 40), self)
        return True

    def stop(self):
        basic_anim.unloadImage(SOLID, self)
)",
         TwoTone,
         [] {
             // The first script's picture is expected in all four checked frames, so the failure
             // of the second script must not disturb it.
             return std::vector<Layer>{
                 PictureLayer(QRectF(100, 100, 20, 40), kSolidPicture,
                              [](QPointF p) { return Shift(p, -100, -100); }),
                 // drawn until the second script fails on its second frame
                 {QRectF(200, 60, 40, 20),
                  [](QPointF p, Rgb below, int frame, int) {
                      Rgb colour;
                      // The script raises during its second draw, frame 1, after it has drawn its
                      // picture. That picture still appears in frame 1; from frame 2 on the script
                      // is not run any more and the scene shows.
                      if (frame < 2 && PictureColour(kQuad, Shift(p, -200, -60), colour)) {
                          return Expected{colour};
                      }
                      return Expected{below};
                  }},
             };
         },
         0.5,
         4,
         {0, 1, 2, 3},
         [](QPointF at) { return at; },
         R"(
class Animation:
    def __init__(self):
        basic_anim.loadImage(QUAD, self)
        self.frame = 0

    def draw(self):
        basic_anim.drawImgAnimItem(QUAD, 100, 0, 0, 0, place(200, 60, 40, 20), self)
        self.frame += 1
        if self.frame == 2:
            raise ValueError("broken on purpose")
        return True

    def stop(self):
        basic_anim.unloadImage(QUAD, self)
)",
         false,
         "second.py stopped: draw() failed at line @: ValueError: broken on purpose"},
        {"loaded_pictures_rescaled", R"(
class Animation:
    def __init__(self):
        basic_anim.loadImage(BIG, self)
        basic_anim.loadImage(EDGE, self)
        # pictures are limited to the frame's size (320 x 240 at least) when loaded ...
        self.size = basic_anim.getImgSize(BIG)
        if self.size != (320 * SCALE, 160 * SCALE):
            raise ValueError("big.png is %r" % (self.size,))
        # ... unless they exceed it by 1 % or less
        if basic_anim.getImgSize(EDGE) != (323, 240):
            raise ValueError("edge.png is %r" % (basic_anim.getImgSize(EDGE),))

    def draw(self):
        w, h = self.size
        basic_anim.drawImgAnimItem(BIG, 100, 0, 0, 0, place(100, 100, w, h, 160 / w, 80 / h), self)
        return True

    def stop(self):
        basic_anim.unloadImage(BIG, self)
        basic_anim.unloadImage(EDGE, self)
)",
         Plain(kGrey),
         [] {
             // The picture is loaded at 320 x 160, or twice that at the larger frame, and the
             // script scales it to 160 x 80 either way. It is kQuad enlarged 25 times, so the
             // small picture serves as the model, with four script units for each of its pixels.
             return std::vector<Layer>{
                 PictureLayer(
                     QRectF(100, 100, 160, 80), kQuad,
                     [](QPointF p) { return QPointF((p.x() - 100) / 4, (p.y() - 100) / 4); }),
             };
         },
         2.0},
        {"loaded_outside_a_draw_step", R"(
# before any frame has been drawn pictures are limited to 320 x 240
basic_anim.loadImage(BIG, None)
BEFORE = basic_anim.getImgSize(BIG)
basic_anim.unloadImage(BIG, None)
if BEFORE != (320, 160):
    raise ValueError("big.png loaded before the first frame is %r" % (BEFORE,))


class Animation:
    def __init__(self):
        basic_anim.loadImage(SOLID, self)

    def draw(self):
        basic_anim.drawImgAnimItem(SOLID, 100, 0, 0, 0, place(100, 100, 20, 40), self)
        return True

    def stop(self):
        # after the last frame, when the reader goes: the size of the frames drawn last
        basic_anim.unloadImage(SOLID, self)
        basic_anim.loadImage(BIG, self)
        size = basic_anim.getImgSize(BIG)
        basic_anim.unloadImage(BIG, self)
        if size != (320 * SCALE, 160 * SCALE):
            raise ValueError("big.png loaded in stop() is %r" % (size,))
)",
         TwoTone,
         [] {
             // The sizes are checked in the script itself. A wrong one at module level would raise
             // before the class is defined, and the picture expected here would not be drawn.
             return std::vector<Layer>{
                 PictureLayer(QRectF(100, 100, 20, 40), kSolidPicture,
                              [](QPointF p) { return Shift(p, -100, -100); }),
             };
         }},
        {"untimed_animation",
         R"(
class Other:
    pass


class Animation:
    def __init__(self):
        self.other = Other()
        basic_anim.loadImage(UNTIMED, self)
        basic_anim.loadImage(UNTIMED, self.other)
        self.frame = 0

    def draw(self):
        # one frame of the picture per draw, counted for each item on its own
        basic_anim.drawImgAnimItem(UNTIMED, 100, 0, 0, 0, place(20, 20, 8, 8, 5, 5), self)
        if self.frame % 2 == 0:
            basic_anim.drawImgAnimItem(UNTIMED, 100, 0, 0, 0, place(80, 20, 8, 8, 5, 5),
                                       self.other)
        self.frame += 1
        return True

    def stop(self):
        basic_anim.unloadImage(UNTIMED, self)
        basic_anim.unloadImage(UNTIMED, self.other)
)",
         Plain(kGrey),
         [] {
             // A frame of the animation has one colour throughout, so only its number matters and
             // not the point. The number comes from shown; -1 stands for an output frame in which
             // the script does not draw the item.
             const auto gif = [](double x, std::function<int(int)> shown) {
                 return Layer{QRectF(x, 20, 40, 40), [=](QPointF, Rgb below, int frame, int) {
                                  const int i = shown(frame);
                                  return i < 0 ? Expected{below} : Expected{kGifFrames[i]};
                              }};
             };
             // The first item advances with each draw: 0, 1, 2, 0, 1. The other is drawn in frames
             // 0, 2 and 4 only and shows 0, 1 and 2 there. With a counter common to both items it
             // would skip pictures.
             return std::vector<Layer>{
                 gif(20, [](int f) { return f % 3; }),
                 gif(80, [](int f) { return f % 2 == 0 ? (f / 2) % 3 : -1; }),
             };
         },
         1.0,
         5,
         {0, 1, 2, 3, 4}},
        {"failures_as_a_script_sees_them", R"(
class Stranger:
    pass


def expect(text, call, *args):
    try:
        call(*args)
    except WindowsError as error:
        if str(error) != text:
            raise ValueError("%s raised %r, not %r" % (call.__name__, str(error), text))
    else:
        raise ValueError("%s%r did not fail" % (call.__name__, args))


class Animation:
    def __init__(self):
        basic_anim.loadImage(SOLID, self)
        self.checked = False

    def check(self):
        at = place(0, 0, 10, 10)
        nope = os.path.join(HERE, "nope.png")
        expect("Failed DrawString while rendering text.", basic_anim.drawTextAnimItem, "x",
               "No Such Family Anywhere", 12, (1, 2, 3), 0, 0, 0, 0, 50, 20, 100, 0, 0, at, 0)
        expect("ERROR CMovique::draw_imgAnimItem() Draw_imgAnimItem() called with wrong bitmap "
               "name.", basic_anim.drawImgAnimItem, nope, 100, 0, 0, 0, at, self)
        expect("ERROR CMovique::get_imgSize() get_imgSize() called with wrong bitmap name.",
               basic_anim.getImgSize, nope)
        expect("Failed unload_image(): called with wrong bitmap name.", basic_anim.unloadImage,
               nope, self)
        expect("Caught an exception while removing animItem.", basic_anim.unloadImage, SOLID,
               Stranger())
        expect("ERROR CMovique::draw_snapAnimItem() Draw_snapanimItem() called with wrong snap "
               "handle.", basic_anim.drawSnapAnimItem, 999, 100, 0, 0, at)
        expect("ERROR CMovique::remove_snapAnimItem() remove_snapAnimItem() called with wrong "
               "snap handle.", basic_anim.releaseSnapAnimItem, 999)
        expect("calcMatrix: Bad Arguments.", basic_anim.calcMatrix, None, 1, 2)
        expect("SnapAnimItem: Bad Arguments.", basic_anim.releaseSnapAnimItem, "x")
        expect("drawTextAnimItem: Bad Arguments.", basic_anim.drawTextAnimItem, "x")
        # a picture that cannot be read is not kept
        try:
            basic_anim.loadImage(nope, self)
        except OSError:
            pass
        else:
            raise ValueError("loading a missing picture did not fail")
        expect("ERROR CMovique::get_imgSize() get_imgSize() called with wrong bitmap name.",
               basic_anim.getImgSize, nope)
        # snapshot handles count from 0 and are never reused
        handles = []
        for _ in range(3):
            handles.append(basic_anim.createSnapAnimItem((0, 0, 10, 10), 1, 1, 0))
            basic_anim.releaseSnapAnimItem(handles[-1])
        if handles != [0, 1, 2]:
            raise ValueError("snapshot handles %r" % (handles,))

    def draw(self):
        if not self.checked:
            self.checked = True
            self.check()
        # and the script goes on drawing
        basic_anim.drawImgAnimItem(SOLID, 100, 0, 0, 0, place(20, 20, 20, 40), self)
        return True

    def stop(self):
        basic_anim.unloadImage(SOLID, self)
)",
         Plain(kGrey),
         [] {
             // The checks run in the first draw, while the frame compared is the third. The
             // picture in it shows that the script kept running after all those errors.
             return std::vector<Layer>{
                 PictureLayer(QRectF(20, 20, 20, 40), kSolidPicture,
                              [](QPointF p) { return Shift(p, -20, -20); }),
             };
         }},
        {"timed_animation_on_video_time",
         R"(
class Late:
    pass


class Animation:
    def __init__(self):
        basic_anim.loadImage(TIMED, self)
        self.late = Late()
        self.frame = 0

    def draw(self):
        # frames come every 40 ms of the video
        basic_anim.drawImgAnimItem(TIMED, 100, 0, 0, 0, place(20, 20, 8, 8, 5, 5), self)
        if self.frame == 2:
            basic_anim.loadImage(TIMED, self.late)  # its own clock starts at 80 ms
        if self.frame >= 2:
            basic_anim.drawImgAnimItem(TIMED, 100, 0, 0, 0, place(80, 20, 8, 8, 5, 5), self.late)
            basic_anim.drawImgAnimItem(TIMED, 100, 0, 0, 1, place(140, 20, 8, 8, 5, 5),
                                       self.late)
        self.frame += 1
        return True

    def stop(self):
        basic_anim.unloadImage(TIMED, self)
        basic_anim.unloadImage(TIMED, self.late)
)",
         Plain(kGrey),
         [] {
             // The frame shown t ms after a clock's start: t mod 150 against the ends 50, 100, 150.
             const auto shown = [](int t) { return t % 150 < 50 ? 0 : t % 150 < 100 ? 1 : 2; };
             // Like the helper of the untimed case, but the function given turns the output frame
             // into a time: at 40 ms a frame, frame 3 is at 120 ms and shows picture 2.
             const auto gif = [](double x, std::function<int(int)> index) {
                 return Layer{QRectF(x, 20, 40, 40), [=](QPointF, Rgb below, int frame, int) {
                                  const int i = index(frame);
                                  return i < 0 ? Expected{below} : Expected{kGifFrames[i]};
                              }};
             };
             // The second item was loaded at 80 ms and counts from there. The third is the same
             // item drawn with the last flag set, and it goes by the time of the video instead: in
             // frame 2 they show shown(0) = 0 and shown(80) = 1. Before frame 2 neither is drawn.
             return std::vector<Layer>{
                 gif(20, [=](int f) { return shown(40 * f); }),
                 gif(80, [=](int f) { return f < 2 ? -1 : shown(40 * f - 80); }),
                 gif(140, [=](int f) { return f < 2 ? -1 : shown(40 * f); }),
             };
         },
         1.0,
         6,
         {0, 1, 2, 3, 4, 5}},
        {"blue_screen",
         R"(
class Animation:
    def __init__(self):
        basic_anim.loadImage(LAWN, self)
        self.keyer = None

    def draw(self):
        if self.keyer is None:
            self.keyer = basic_anim.createBlueScreen(10)
        basic_anim.drawImgAnimItem(LAWN, 100, 0, 0, 0, place(0, 0, 32, 24, 10, 10), self)
        basic_anim.drawBSAnimItem(self.keyer, 100, 0, 0, place(0, 0, 320, 240))
        return True

    def stop(self):
        basic_anim.unloadImage(LAWN, self)
)",
         KeyerScene,
         [] {
             // The green picture fills the frame, so it shows wherever the keyer finds background.
             // Of the checked frames, 1 comes before the keyer is ready, 2 lies wholly within the
             // learned range, and 4 has the person and the patches.
             return std::vector<Layer>{
                 {QRectF(0, 0, 320, 240), [](QPointF, Rgb, int, int) { return Expected{kLawn}; }},
                 {QRectF(0, 0, 320, 240), Keyed},
             };
         },
         0.5,
         5,
         {1, 2, 4}},
        {"matrix_drawn_twice", R"(
class Animation:
    def __init__(self):
        basic_anim.loadImage(QUAD, self)

    def draw(self):
        # drawing changes the matrix: the second drawing gets the frame scale once more
        twice = place(20, 20, 40, 20)
        basic_anim.drawImgAnimItem(QUAD, 100, 0, 0, 0, twice, self)
        basic_anim.drawImgAnimItem(QUAD, 100, 0, 0, 0, twice, self)
        return True

    def stop(self):
        basic_anim.unloadImage(QUAD, self)
)",
         Plain(kGrey),
         [] {
             // Both drawings use one matrix object, and the first one has already multiplied the
             // frame scale into it. At 320 x 240 that factor is 1 and the second drawing covers
             // the first exactly.
             return std::vector<Layer>{
                 PictureLayer(QRectF(20, 20, 40, 20), kQuad,
                              [](QPointF p) { return Shift(p, -20, -20); }),
                 // at 640 x 480 the second drawing is twice the size, from (40, 40)
                 {QRectF(40, 40, 80, 40),
                  [](QPointF p, Rgb below, int, int scale) {
                      Rgb colour;
                      // Only the larger frame shows the second drawing elsewhere: a place of (20,
                      // 20) doubled once more is (40, 40), and 40 x 20 becomes 80 x 40. At scale 1
                      // this layer has nothing to add.
                      if (scale == 2 &&
                          PictureColour(kQuad, QPointF((p.x() - 40) / 2, (p.y() - 40) / 2),
                                        colour)) {
                          return Expected{colour};
                      }
                      return Expected{below};
                  }},
             };
         },
         1.0},
        {"scripts_in_start_order_until_finished",
         R"(
class Animation:
    def __init__(self):
        basic_anim.loadImage(SOLID, self)
        self.frame = 0

    def draw(self):
        basic_anim.drawImgAnimItem(SOLID, 100, 0, 0, 0, place(100, 100, 20, 40), self)
        self.frame += 1
        return self.frame < 3  # finished after its third frame

    def stop(self):
        basic_anim.unloadImage(SOLID, self)
)",
         TwoTone,
         [] {
             return std::vector<Layer>{
                 {QRectF(100, 100, 20, 40),
                  [](QPointF, Rgb below, int frame, int) {
                      // In its third draw, frame 2, the script draws and then returns False. That
                      // drawing still counts, and the picture is gone from frame 3 on.
                      return frame < 3 ? Expected{kSolid} : Expected{below};
                  }},
                 // the second script draws over the first one's picture
                 PictureLayer(
                     QRectF(90, 110, 40, 20), kQuad, [](QPointF p) { return Shift(p, -90, -110); },
                     0.5),
             };
         },
         0.5,
         5,
         {0, 2, 3, 4},
         [](QPointF at) { return at; },
         R"(
class Animation:
    def __init__(self):
        basic_anim.loadImage(QUAD, self)

    def draw(self):
        basic_anim.drawImgAnimItem(QUAD, 50, 0, 0, 0, place(90, 110, 40, 20), self)
        return True

    def stop(self):
        basic_anim.unloadImage(QUAD, self)
)"},
    };
    return cases;
}

using Param = CaseParam;

// The parameters are the index of the case, the scale of the frame (1 or 2) and the frame layout
// (0 or 1). The index is used because the cases themselves hold functions.
class PictureItems : public ::testing::TestWithParam<Param> {};

TEST_P(PictureItems, OutputMatchesTheDrawingRules) {
    const auto [index, scale, layout] = GetParam();
    const PictureCase& c = Cases()[index];
    // Each test gets a folder of its own, with all the pictures the prologue names, whether its
    // script uses them or not.
    RenderFolder folder;
    folder.WritePicture("quad.png", kQuad);
    folder.WritePicture("solid.png", kSolidPicture);
    folder.WritePicture("small.png", kSmallSolid);
    folder.WritePicture("lawn.png", kLawnPicture);
    folder.WritePicture("big.png", kBig);
    folder.WritePicture("edge.png", kEdge);
    // The two GIFs come from the source tree. ZORVIK_SOURCE_DIR has to be set, as a null from
    // getenv must not reach std::string; the main function of the test programs sets it.
    ASSERT_TRUE(QFile::copy(QString::fromStdString(std::string(std::getenv("ZORVIK_SOURCE_DIR")) +
                                                   "/tests/draw/data/untimed.gif"),
                            QString::fromStdString(folder.Path("untimed.gif"))));
    ASSERT_TRUE(QFile::copy(QString::fromStdString(std::string(std::getenv("ZORVIK_SOURCE_DIR")) +
                                                   "/tests/draw/data/timed.gif"),
                            QString::fromStdString(folder.Path("timed.gif"))));
    // SCALE is defined between the prologue and the class, so that the script can work out sizes
    // that depend on the frame. The second script gets the prologue alone and cannot use SCALE.
    folder.WriteText("case.py", kPrologue + "SCALE = " + std::to_string(scale) + "\n" + c.draw);
    folder.WriteScene("scene.y4m", scale, c.frames, c.scene);
    std::vector<std::string> scripts{"case.py"};
    std::string failure = c.failure;
    // The second file is listed after the first, which makes it the script started second.
    if (!c.second.empty()) {
        const std::string second = kPrologue + c.second;
        folder.WriteText("second.py", second);
        scripts.push_back("second.py");
        // The first raise in the text is taken as the failing one. The prologue holds none, so a
        // second script whose failure is expected must have no other raise before that one.
        const size_t raise = second.find("raise ");
        const size_t at = failure.find('@');
        if (at != std::string::npos && raise != std::string::npos) {
            // The line breaks before the raise plus one give its line number, counted from 1 as
            // Python does. Working it out here keeps the expected report right when the prologue
            // grows or shrinks.
            const auto line = std::count(second.begin(), second.begin() + ptrdiff_t(raise), '\n');
            failure.replace(at, 1, std::to_string(line + 1));
        }
    }
    // Renders the scripts once for the whole test; the frames checked below all come from this
    // output. The report expected of a failing script is handed over here and is empty for the
    // other cases.
    const OutputFrames output = folder.Render("scene.y4m", scale, layout, scripts,
                                              c.faceTracking ? "--face-tracking" : "", failure);
    const std::vector<Layer> layers = c.layers();
    // The model begins with the scene, seen through the zoom if there is one, and lets the layers
    // paint over it in order. Each receives the result so far as the colour below, just as the
    // scripts draw over each other.
    const ModelFn model = [&](QPointF at, int frame, int s) {
        Expected e{SceneColour(c.scene(frame), c.backgroundAt(at), s)};
        for (const Layer& layer : layers) {
            // The test on the rectangle is in script units, so the same layers serve both frame
            // sizes.
            if (layer.rect.contains(at)) {
                e = layer.paint(at, e.colour, frame, s);
            }
        }
        return e;
    };
    for (int frame : c.checked) {
        // The band is given in script units and turned into pixels here, with one pixel as the
        // least: 0.5 at scale 1 is raised to 1, and 1.0 at scale 2 becomes 2. CompareFrame returns
        // an empty text when the frame matches, and otherwise its text appears in the failure.
        EXPECT_EQ(CompareFrame(output, frame, model, std::max(1.0, c.band * scale)), "")
            << c.name << " at " << 320 * scale << " x " << 240 * scale << ", layout " << layout;
    }
}

// Builds the test's name from the name of its case, so a failure can be told from the list without
// looking up an index. Two cases must not share a name, as GoogleTest requires the names in a
// suite to differ.
std::string ParamName(const ::testing::TestParamInfo<Param>& info) {
    const auto [index, scale, layout] = info.param;
    return CaseParamName(Cases()[index].name, scale, layout);
}

// Four runs per case: both frame sizes in both layouts. A new case in the table is picked up
// without a change here.
INSTANTIATE_TEST_SUITE_P(Scripts, PictureItems,
                         ::testing::Combine(::testing::ValuesIn(CaseIndices(Cases().size())),
                                            ::testing::Values(1, 2), ::testing::Values(0, 1)),
                         ParamName);

}  // namespace

namespace {

// The complete example of docs/SCRIPTING.md, as a reader copies it.
std::string ExampleOfTheGuide() {
    std::ifstream guide(std::string(std::getenv("ZORVIK_SOURCE_DIR")) + "/docs/SCRIPTING.md");
    const std::string text{std::istreambuf_iterator<char>(guide), {}};
    const size_t section = text.find("## A complete example");
    // The search begins at the heading, so code blocks in earlier sections are passed over.
    const size_t start = text.find("```python\n", section);
    // The opening mark with its line break is 10 characters long. Starting after it keeps the
    // search from finding the opening mark again.
    const size_t end = text.find("```", start + 10);
    // Without the heading, the start or the end mark the result is empty. The test then stops at
    // its search for the class, with a message, before anything is rendered.
    if (section == std::string::npos || start == std::string::npos || end == std::string::npos) {
        return "";
    }
    return text.substr(start + 10, end - start - 10);
}

// The parameter is the frame layout alone; the size stays at 320 x 240.
class GuideExample : public ::testing::TestWithParam<int> {};

// Without face tracking the badge (kQuad, 40 x 20 here) goes above the middle of the picture:
// 0.8 x 80 script units wide, centred on (160, 50); it fades in by 5 % a frame and the animation
// ends by itself after 125 frames.
TEST_P(GuideExample, BadgeFadesInAboveTheMiddleAndEnds) {
    const int layout = GetParam();
    const std::string script = ExampleOfTheGuide();
    ASSERT_NE(script.find("class Animation"), std::string::npos) << "no example in the guide";
    RenderFolder folder;
    folder.WritePicture("badge.png", kQuad);
    // The script goes in unchanged, without the prologue, so the guide's example has to bring its
    // own imports and find badge.png itself.
    folder.WriteText("hello_badge.py", script);
    const SceneFn scene = Plain(kGrey);
    // 127 frames are two more than the animation lasts, so that its end can be seen.
    folder.WriteScene("scene.y4m", 1, 127, scene);
    const OutputFrames output = folder.Render("scene.y4m", 1, layout, {"hello_badge.py"});
    // 0.8 * 80 = 64 units of width for a 40 pixel picture is a scale of 1.6, which makes the
    // height 32. Centred on (160, 50) its corner is (160 - 32, 50 - 16) = (128, 34).
    const Layer badge{QRectF(128, 34, 64, 32), [](QPointF p, Rgb below, int frame, int) {
                          Rgb colour;
                          const QPointF at((p.x() - 128) / 1.6, (p.y() - 34) / 1.6);
                          if (frame >= 125 || !PictureColour(kQuad, at, colour)) {
                              return Expected{below};
                          }
                          // Frame 0 is drawn at 5 %, frame 9 at 50 % and frame 19 at 100 %, where
                          // it stays.
                          const int alpha = std::min(100, 5 * (frame + 1));
                          return alpha == 100 ? Expected{colour}
                                              : Blend(colour, below, alpha * 0.01, 1);
                      }};
    // "Hello!" in the box (80, 160, 160, 30) with its shadow: not compared.
    const Layer text{QRectF(78, 158, 166, 36), [](QPointF, Rgb below, int frame, int) {
                         // The shapes of the letters depend on the font, so any colour is accepted
                         // while the text is up. From frame 125 on the area has to show the plain
                         // scene again.
                         return frame >= 125 ? Expected{below} : kAnyColour;
                     }};
    const ModelFn model = [&](QPointF at, int frame, int s) {
        Expected e{SceneColour(scene(frame), at, s)};
        for (const Layer* layer : {&badge, &text}) {
            if (layer->rect.contains(at)) {
                e = layer->paint(at, e.colour, frame, s);
            }
        }
        return e;
    };
    // The start and the middle of the fade, a frame at full strength, the last frame of the
    // animation, and two after its end.
    for (int frame : {0, 9, 30, 124, 125, 126}) {
        // drawn in high quality (bicubic) at 1.6 times: mixed up to two source pixels off an edge
        EXPECT_EQ(CompareFrame(output, frame, model, 3.5), "") << "layout " << layout;
    }
}

INSTANTIATE_TEST_SUITE_P(Guide, GuideExample, ::testing::Values(0, 1));

}  // namespace

namespace {

// Pictures a little larger than the frame are shrunk on loading to (w / f + 0.99, h / f + 0.99)
// pixels and drawn into (0, 0, w / f, h / f) of that: the last row (tall.png, frame 0) or column
// (wide.png, frame 1) is covered only in part and lets the frame show through by the rest. A
// 100000 x 1 line keeps a height of one pixel (frame 2). Drawn so that a stored pixel is a frame
// pixel, each output pixel is compared with its exact value.
const std::string kShrunkPictures = R"(
TALL = os.path.join(HERE, "tall.png")
WIDE = os.path.join(HERE, "wide.png")
LINE = os.path.join(HERE, "line.png")
EXPECTED = {TALL: (320 * SCALE, 238 if SCALE == 1 else 475),
            WIDE: (238 if SCALE == 1 else 475, 240 * SCALE),
            LINE: (320 * SCALE, 1)}


class Animation:
    def __init__(self):
        for name, size in EXPECTED.items():
            basic_anim.loadImage(name, self)
            if basic_anim.getImgSize(name) != size:
                raise ValueError("%s is %r" % (name, basic_anim.getImgSize(name)))
        self.frame = 0

    def draw(self):
        name = (TALL, WIDE, LINE)[self.frame]
        w, h = EXPECTED[name]
        basic_anim.drawImgAnimItem(name, 100, 0, 0, 0,
                                   place(0, 100 if name == LINE else 0, w, h, 1 / SCALE, 1 / SCALE),
                                   self)
        self.frame += 1
        return True

    def stop(self):
        for name in EXPECTED:
            basic_anim.unloadImage(name, self)
)";

// The parameters are the frame scale and the frame layout.
class ShrunkPictures : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(ShrunkPictures, UncoveredEdgeStaysEmptyAndNoSideVanishes) {
    const auto [scale, layout] = GetParam();
    RenderFolder folder;
    // Here f is 324 / 320 = 1.0125, just above the 1 % that would be let through. The height
    // becomes 240 / 1.0125 = 237.04, and adding 0.99 and cutting off the fraction gives the 238
    // rows the script expects. At scale 2 it is 474.07 and 475.
    folder.WritePicture("tall.png", {324 * scale, 240 * scale, [](int, int) { return kSolid; }});
    // This one is too high rather than too wide: f is 244 / 240, and the width of 241 becomes
    // 237.05, stored as 238 columns.
    folder.WritePicture("wide.png", {241 * scale, 244 * scale, [](int, int) { return kSolid; }});
    // Shrinking to a width of 320 leaves 0.0032 of a row. With 0.99 added that is still below 1,
    // so without a least height of one pixel the line would vanish.
    folder.WritePicture("line.png", {100000, 1, [](int, int) { return kSolid; }});
    folder.WriteText("case.py",
                     kPrologue + "SCALE = " + std::to_string(scale) + "\n" + kShrunkPictures);
    const SceneFn scene = Plain(kGrey);
    folder.WriteScene("scene.y4m", scale, 3, scene);
    const OutputFrames output = folder.Render("scene.y4m", scale, layout, {"case.py"});
    // The scene has one colour, so any point of it gives the background of the whole frame.
    const Rgb grey = SceneColour(scene(0), QPointF(0, 0), scale);
    // The drawn extent of each picture in frame pixels: (w / f, h / f).
    const double tallHeight = 240.0 * scale / (324.0 / 320.0);
    // The height is the side that hits the limit, so the width is divided by the ratio of the
    // heights: 241 / (244 / 240) = 237.05 at scale 1.
    const double wideWidth = 241.0 * scale / (244.0 * scale / (240.0 * scale));
    const auto covered = [&](double extent, double pixel) {
        // The part of the pixel from pixel to pixel + 1 that lies within the extent. With 237.04,
        // row 236 gives 1, row 237 gives 0.04 and row 238 gives 0.
        const double coverage = std::clamp(extent - pixel, 0.0, 1.0);
        return coverage == 1.0   ? Expected{kSolid}
               : coverage == 0.0 ? Expected{grey}
                                 : Blend(kSolid, grey, coverage, 2);
    };
    const ModelFn model = [&](QPointF at, int frame, int s) {
        // Back from script units to whole output pixels, because coverage is a matter of single
        // rows and columns.
        const double x = std::floor(at.x() * s), y = std::floor(at.y() * s);
        if (frame == 0) {
            // The picture takes the full width of the frame, so only the row decides.
            return covered(tallHeight, y);
        }
        if (frame == 1) {
            // Here the height fills the frame and the column decides.
            return y < 240 * s ? covered(wideWidth, x) : Expected{grey};
        }
        // The line is placed at y = 100 script units, row 100 * s. It stays one output pixel high
        // at both sizes, as the script draws with a scale of 1 / SCALE.
        return y == 100 * s ? Expected{kSolid} : Expected{grey};
    };
    for (int frame : {0, 1, 2}) {
        // A band of 0 leaves no pixel out: the partly covered edge is the very thing under test.
        EXPECT_EQ(CompareFrame(output, frame, model, 0.0), "")
            << "frame " << frame << " at " << 320 * scale << " x " << 240 * scale << ", layout "
            << layout;
    }
}

std::string ShrunkName(const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
    return CaseParamName("shrunk", std::get<0>(info.param), std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Scripts, ShrunkPictures,
                         ::testing::Combine(::testing::Values(1, 2), ::testing::Values(0, 1)),
                         ShrunkName);

}  // namespace

namespace {

// An animated picture of the frame's size whose frames the engine keeps packed: 60 frames, each
// adding a square, shown one per draw (no delays), come out exactly as the GIF composes them. A
// picture whose frames would take more than the memory limit does not load: the script sees
// OSError with errno ENOMEM and goes on.
const std::string kAnimatedPictures = R"(
import errno

MOVIE = os.path.join(HERE, "movie.gif")
HEAVY = os.path.join(HERE, "heavy.gif")


class Animation:
    def __init__(self):
        try:
            basic_anim.loadImage(HEAVY, self)
        except OSError as error:
            if error.errno != errno.ENOMEM:
                raise
        else:
            raise ValueError("heavy.gif loaded, %r" % (basic_anim.getImgSize(HEAVY),))
        basic_anim.loadImage(MOVIE, self)

    def draw(self):
        w, h = basic_anim.getImgSize(MOVIE)
        basic_anim.drawImgAnimItem(MOVIE, 100, 0, 0, 0, place(0, 0, w, h, 1 / SCALE, 1 / SCALE),
                                   self)
        return True

    def stop(self):
        basic_anim.unloadImage(MOVIE, self)
)";

// There are as many output frames as GIF frames. The square is 24 pixels at both frame sizes,
// since the GIF is made in frame pixels and not in script units.
constexpr int kMovieFrames = 60, kMovieSquare = 24;
// The GIF's four colours (GifColours::kPlain).
const Rgb kMovieColours[4] = {
    {0x40, 0x40, 0x40}, {0xe0, 0x20, 0x20}, {0x20, 0xc0, 0x40}, {0x20, 0x40, 0xe0}};

// The parameters are the frame scale and the frame layout.
class AnimatedPictures : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(AnimatedPictures, PackedFramesComeOutExactlyAndTooHeavyOnesDoNotLoad) {
    const auto [scale, layout] = GetParam();
    const int width = 320 * scale, height = 240 * scale;
    RenderFolder folder;
    const auto write = [&](const std::string& name, const QByteArray& gif) {
        // The file closes when the lambda returns, so it is completely written before the renderer
        // starts. A failed ASSERT leaves the lambda only, not the test.
        QFile file(QString::fromStdString(folder.Path(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(gif);
    };
    // A delay of 0 gives the frames no times, so the picture moves on by one with each draw and
    // output frame n can be compared with GIF frame n.
    write("movie.gif", MakeAnimatedGif(width, height, kMovieFrames, kMovieSquare, 0));
    // 400 frames of 640 x 480 that hardly compress: far beyond the limit at every frame size.
    write("heavy.gif", MakeAnimatedGif(640, 480, 400, 64, 0, GifColours::kNoisy));
    folder.WriteText("case.py",
                     kPrologue + "SCALE = " + std::to_string(scale) + "\n" + kAnimatedPictures);
    const SceneFn scene = Plain(kGrey);
    // One scene frame for each frame of the GIF, so that the animation is run through exactly
    // once.
    folder.WriteScene("scene.y4m", scale, kMovieFrames, scene);
    const OutputFrames output = folder.Render("scene.y4m", scale, layout, {"case.py"});
    // Frame n of the output shows frame n of the GIF: its first frame's colour with the squares
    // of frames 1 to n, the latest on top.
    const ModelFn model = [&](QPointF at, int frame, int s) {
        // Whole output pixels: the script draws with 1 / SCALE, so one pixel of the GIF lands on
        // one pixel of the output.
        const int x = int(std::floor(at.x() * s)), y = int(std::floor(at.y() * s));
        // Goes from the latest square back to the first, as a later one covers those before it;
        // the first hit is the one on top. At 320 x 240 the square of frame 1 lies at (37, 23).
        for (int i = frame; i >= 1; --i) {
            const int left = GifSquareX(i, width, kMovieSquare);
            const int top = GifSquareY(i, height, kMovieSquare);
            if (x >= left && x < left + kMovieSquare && y >= top && y < top + kMovieSquare) {
                // The colour follows the generator's rule: frame 1 gives index 2, frame 2 index 3,
                // and frame 3 index 1 again.
                return Expected{kMovieColours[1 + i % 3]};
            }
        }
        // No square has reached this pixel yet, so the colour of the first frame still shows.
        return Expected{kMovieColours[0]};
    };
    // Only these frames are compared, but all 60 are drawn. A frame unpacked wrongly on the way
    // would still show later, if the frames after it were built upon it.
    for (int frame : {0, 1, 17, 30, kMovieFrames - 1}) {
        EXPECT_EQ(CompareFrame(output, frame, model, 0.0), "")
            << "frame " << frame << " at " << width << " x " << height << ", layout " << layout;
    }
}

std::string AnimatedName(const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
    // The name carries the scale and the layout, which keeps the four runs apart.
    return CaseParamName("animated", std::get<0>(info.param), std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Scripts, AnimatedPictures,
                         ::testing::Combine(::testing::Values(1, 2), ::testing::Values(0, 1)),
                         AnimatedName);

}  // namespace

}  // namespace zorvik
