#include "tests/draw/draw_test_support.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <memory>
#include <random>
#include <stdexcept>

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
    int m_argc = 1;
    char m_name[11] = "draw_tests";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QGuiApplication> m_app;
};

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
    if (format == nullptr) {
        throw std::invalid_argument("no such frame size");
    }
    payload = MakeBgrPayload(*format, colourOf);
    const RectF whole{0, 0, static_cast<float>(width), static_cast<float>(height)};
    if (!BeginCanvas(canvas, *format, payload.data(), whole)) {
        throw std::runtime_error("BeginCanvas failed");
    }
}

namespace {
// LZW codes of a fixed width (9 bits for 8-bit literals), packed from the lowest bit on.
class CGifCodes {
public:
    void Put(int code) {
        m_bits |= static_cast<uint32_t>(code) << m_count;
        m_count += 9;
        while (m_count >= 8) {
            m_bytes.push_back(static_cast<char>(m_bits & 0xff));
            m_bits >>= 8;
            m_count -= 8;
        }
    }
    QByteArray Finish() {
        if (m_count > 0) {
            m_bytes.push_back(static_cast<char>(m_bits & 0xff));
        }
        return m_bytes;
    }

private:
    QByteArray m_bytes;
    uint32_t m_bits = 0;
    int m_count = 0;
};

void PutWord(QByteArray& out, int value) {
    out.push_back(static_cast<char>(value & 0xff));
    out.push_back(static_cast<char>((value >> 8) & 0xff));
}
}  // namespace

QByteArray MakeAnimatedGif(int width, int height, int frames, int patch, int delay, bool rich) {
    constexpr int kClear = 256, kEnd = 257, kLiteralsPerClear = 250;
    QByteArray gif("GIF89a");
    PutWord(gif, width);
    PutWord(gif, height);
    gif.append("\x81\x00\x00", 3);  // a global table of 4 colours, background 0
    gif.append("\x40\x40\x40\xe0\x20\x20\x20\xc0\x40\x20\x40\xe0", 12);
    for (int i = 0; i < frames; ++i) {
        gif.append("\x21\xf9\x04\x04", 4);  // graphic control: not disposed
        PutWord(gif, delay);
        gif.append("\x00\x00", 2);
        // The first frame covers the whole screen (colour 0, or the pattern), the later ones a
        // square each.
        const int w = i == 0 ? width : patch, h = i == 0 ? height : patch;
        const int x = (i * 37) % (width - w + 1), y = (i * 23) % (height - h + 1);
        gif.push_back('\x2c');
        PutWord(gif, x);
        PutWord(gif, y);
        PutWord(gif, w);
        PutWord(gif, h);
        if (rich) {
            gif.push_back('\x87');  // a local table of 256 colours
            for (int k = 0; k < 256; ++k) {
                gif.push_back(static_cast<char>(k));
                gif.push_back(static_cast<char>((k * 3 + i * 50) & 0xff));
                gif.push_back(static_cast<char>((255 - k + i * 10) & 0xff));
            }
        } else {
            gif.push_back('\0');  // the global table
        }
        gif.push_back('\x08');  // LZW minimum code size
        CGifCodes codes;
        codes.Put(kClear);
        for (int p = 0; p < w * h; ++p) {
            if (p > 0 && p % kLiteralsPerClear == 0) {
                codes.Put(kClear);
            }
            codes.Put(rich ? (p % w + 3 * (p / w)) & 0xff : i == 0 ? 0 : 1 + i % 3);
        }
        codes.Put(kEnd);
        const QByteArray data = codes.Finish();
        for (qsizetype at = 0; at < data.size(); at += 255) {
            const QByteArray block = data.mid(at, 255);
            gif.push_back(static_cast<char>(block.size()));
            gif.append(block);
        }
        gif.push_back('\0');
    }
    gif.push_back('\x3b');
    return gif;
}
