// The blue-screen keyer: learns the background from a few frames, then keeps only what stands in
// front of it. Owned by its script value; engine thread only.
#pragma once

#include <QImage>
#include <QTransform>
#include <cstdint>
#include <memory>
#include <vector>

#include "zorvik/engine/draw/draw_bitmap.h"
#include "zorvik/engine/draw/frame_canvas.h"

namespace zorvik {

class CBlueScreen {
public:
    enum State { kLearning = 0, kReady = 1, kFailed = 2 };

    // Learns from `frame` (the first of four learning frames). Throws CAppException when there is
    // no frame to learn from.
    CBlueScreen(const QImage& frame, uint8_t tolerance);

    // The foreground of `frame`, or null while learning (the second and third frame after creation
    // give none, the fourth completes learning) and for good once a frame of another size came.
    // Throws CWin32 "ERROR CBlueScreen::CreateForegroundBitmap() CreateForegroundBitmap() Failed
    // creation of tmp_bitmap." when the picture cannot be made.
    const QImage* Foreground(const QImage& frame);

    State GetState() const { return m_state; }
    int LearningLeft() const { return m_learningLeft; }

    // The alpha of a pixel whose colour leaves the learned range by `distance`.
    static uint8_t AlphaOfDistance(int distance, int tolerance);

private:
    void Learn(const uint8_t* pixels);
    void CreateForegroundBitmap(const uint8_t* pixels);

    std::vector<uint8_t> m_minimum;  // per pixel and byte (blue, green, red, alpha)
    std::vector<uint8_t> m_maximum;
    int m_learningLeft = 4;
    int m_width = 0, m_height = 0;
    uint8_t m_tolerance = 0;
    std::vector<uint8_t> m_distance;  // scratch of the foreground: per byte
    std::vector<uint8_t> m_alpha;     // and per pixel
    QImage m_foreground;              // Format_ARGB32_Premultiplied, owns its pixels
    State m_state = kLearning;
};

// basic_anim's createBlueScreen over the frame picture of this draw step. Throws CGLE (ENOMEM)
// when memory runs out, CAppException "Error while creating the bluescreen." otherwise.
std::unique_ptr<CBlueScreen> createBlueScreen(FrameCanvas& canvas, uint8_t tolerance);

// basic_anim's drawBSAnimItem: draws the keyer's foreground of this frame, or nothing while it has
// none. DrawBitmap's texts pass; anything else is "Caught an exception while drawing bluescreen
// animItem.".
void drawBSAnimItem(FrameCanvas& canvas, CBlueScreen& keyer, const DrawOptions& options,
                    QTransform& matrix);

}  // namespace zorvik
