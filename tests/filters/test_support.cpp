/*
 * Gives the filter tests their scratch folder, file access and repeatable input pictures. FormatOf
 * looks up a frame format, and the frame makers size and fill their buffers from it, so a picture
 * always matches the layout it was asked for. Nothing here depends on the time or on a random
 * device: the same arguments give the same bytes in each run, which lets tests compare outputs
 * exactly.
 */
#include "tests/filters/test_support.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace zorvik {

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset; otherwise the folder would land in the root directory.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/zorvik-filters-XXXXXX";
    // mkdtemp writes the chosen name over the six X characters, so it needs the string's own
    // buffer, and `pattern` holds the real path afterwards.
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error("mkdtemp failed");
    }
    m_path = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The overload with an error code does not throw for a file that cannot be removed; an
    // exception leaving a destructor would end the test program.
    std::filesystem::remove_all(m_path, ignored);
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// EXPECT_NE records the failure but does not stop the test, so the caller goes on with a default
// format instead of a null pointer.
FrameFormat FormatOf(uint32_t width, uint32_t height, uint32_t layout) {
    const FrameFormat* row = FindFrameFormatBySize(width, height, layout);
    EXPECT_NE(row, nullptr) << width << "x" << height << " layout " << layout;
    return row ? *row : FrameFormat{};
}

std::vector<uint8_t> RandomBytes(size_t count, uint32_t seed) {
    std::vector<uint8_t> bytes(count);
    // A xorshift generator stays at zero once it is there. The seed changes only the low 32 bits,
    // so the constant's high half keeps the state non-zero for every seed.
    uint64_t state = 0x9E3779B97F4A7C15ull ^ seed;
    for (auto& b : bytes) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        b = static_cast<uint8_t>(state >> 24);
    }
    return bytes;
}

std::vector<uint8_t> SyntheticFrame(const FrameFormat& format, uint32_t seed) {
    std::vector<uint8_t> frame(format.length);
    const uint32_t w = format.width, h = format.height;
    // For 160x120 and seed 0 the disc has its centre at (64, 54) and a radius of 24. The seed
    // moves it sideways through five places.
    const double cx = w * (0.4 + 0.05 * (seed % 5)), cy = h * 0.45, radius = h * 0.2;
    auto sample = [&](uint32_t x, uint32_t y, uint32_t c) -> uint8_t {
        const double dx = x - cx, dy = y - cy;
        if (dx * dx + dy * dy < radius * radius) {
            return static_cast<uint8_t>(200 + 20 * c);
        }
        if (x > w * 3 / 4 && y > h / 2) {
            return static_cast<uint8_t>(c == 1 ? 30 : 90);  // a sharp block
        }
        // The sum wraps at 256, which adds edges to the gradient: at 160x120, seed 0, x = 159, y =
        // 10, c = 0 it is 253 + 10 = 263, stored as 7.
        return static_cast<uint8_t>((x * 255 / w + y * 128 / h + c * 70 + seed * 13) & 0xFF);
    };
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            if (format.layout == kLayoutPlanar420) {
                frame[PixelOffset(format, x, y, 0)] = sample(x, y, 0);
                // Each 2x2 block shares one U and one V sample, so they are written once, from its
                // top left pixel.
                if (x % 2 == 0 && y % 2 == 0) {
                    frame[PixelOffset(format, x, y, 1)] = static_cast<uint8_t>(96 + (x * 64 / w));
                    frame[PixelOffset(format, x, y, 2)] = static_cast<uint8_t>(160 - (y * 64 / h));
                }
            } else {
                for (uint32_t c = 0; c < 3; ++c) {
                    frame[PixelOffset(format, x, y, c)] = sample(x, y, c);
                }
            }
        }
    }
    return frame;
}

std::vector<uint8_t> UniformFrame(const FrameFormat& format, uint8_t c0, uint8_t c1, uint8_t c2) {
    std::vector<uint8_t> frame(format.length);
    if (format.layout == kLayoutPlanar420) {
        // The planes follow one another: at 160x120, 19200 bytes of Y, then 4800 of U and 4800 of
        // V.
        const size_t pixels = static_cast<size_t>(format.width) * format.height;
        std::fill(frame.begin(), frame.begin() + pixels, c0);
        std::fill(frame.begin() + pixels, frame.begin() + pixels + pixels / 4, c1);
        std::fill(frame.begin() + pixels + pixels / 4, frame.end(), c2);
    } else {
        // Needs a length that is a multiple of three, or the last step would write past the end.
        for (size_t i = 0; i < frame.size(); i += 3) {
            frame[i] = c0;
            frame[i + 1] = c1;
            frame[i + 2] = c2;
        }
    }
    return frame;
}

uint64_t Fnv1a(const uint8_t* data, size_t count) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < count; ++i) {
        // The byte goes in before the multiplication, which is what makes this the 1a variant;
        // empty input returns the starting value.
        hash = (hash ^ data[i]) * 0x100000001b3ull;
    }
    return hash;
}

}  // namespace zorvik
