/*
 * Gives the drawing tests repeatable bytes, a begun canvas over a generated frame, and a shared
 * QGuiApplication that is created on demand through an environment registered with googletest.
 */
#include "tests/draw/draw_test_support.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <memory>
#include <random>
#include <stdexcept>

namespace zorvik {

namespace {
// Owns the test process's QGuiApplication, made on first use and destroyed after the last test.
class GuiEnvironment : public ::testing::Environment {
public:
    void Ensure() {
        if (!m_app) {
            m_app = std::make_unique<QGuiApplication>(m_argc, m_argv);
        }
    }
    void TearDown() override { m_app.reset(); }

private:
    // QGuiApplication keeps using argc and argv, so they must outlive it; they are members
    // declared before m_app, which is therefore destroyed first.
    int m_argc = 1;
    char m_name[11] = "draw_tests";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QGuiApplication> m_app;
};

// googletest owns and deletes the registered environment, so this pointer must not be deleted.
GuiEnvironment* const g_gui =
    static_cast<GuiEnvironment*>(::testing::AddGlobalTestEnvironment(new GuiEnvironment));
}  // namespace

void EnsureGuiApplication() {
    g_gui->Ensure();
}

std::vector<uint8_t> RandomBytes(size_t count, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(count);
    for (uint8_t& b : bytes) {
        b = static_cast<uint8_t>(random());
    }
    return bytes;
}

CanvasFixture::CanvasFixture(uint32_t width, uint32_t height,
                             uint32_t (*colourOf)(uint32_t, uint32_t)) {
    const FrameFormat* format = FindFrameFormatBySize(width, height, kLayoutBgrBottomUp);
    // Failures are thrown because googletest's fatal assertions cannot be used in a constructor.
    if (format == nullptr) {
        throw std::invalid_argument("no such frame size");
    }
    payload = MakeBgrPayload(*format, colourOf);
    const RectF whole{0, 0, static_cast<float>(width), static_cast<float>(height)};
    if (!BeginCanvas(canvas, *format, payload.data(), whole)) {
        throw std::runtime_error("BeginCanvas failed");
    }
}

}  // namespace zorvik
