// The pieces that the reference and the fast forms of the bicubic drawing share: the Keys kernel,
// the filter taps of a resize, the packing of a sample and the source-over blend. Only the two
// bicubic sources include it.
#pragma once

#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace zorvik {

namespace bicubic_detail {
constexpr float kA = -0.5f;

inline float Cubic(float x) {
    x = std::fabs(x);
    if (x <= 1.0f) {
        return ((kA + 2.0f) * x - (kA + 3.0f)) * x * x + 1.0f;
    }
    if (x < 2.0f) {
        return ((kA * x - 5.0f * kA) * x + 8.0f * kA) * x - 4.0f * kA;
    }
    return 0.0f;
}

// The filter taps of one axis: for each destination index, `count` weights starting at `first`.
struct AxisTaps {
    std::vector<int> first;
    int count = 0;
    std::vector<float> weights;  // destination-major, `count` per destination index
};

// Makes the taps into `taps`, whose buffers are reused.
inline void MakeTaps(AxisTaps& taps, double sourceStart, double sourceLength, int size,
                     double extent, int lowest, int highest) {
    const double scale = sourceLength / extent;
    const double widen = std::max(scale, 1.0);
    const double support = 2.0 * widen;
    taps.count = static_cast<int>(std::ceil(support)) * 2 + 1;
    taps.first.resize(size);
    taps.weights.assign(static_cast<size_t>(size) * taps.count, 0.0f);
    for (int i = 0; i < size; ++i) {
        const double centre = sourceStart + (i + 0.5) * scale;  // in source pixel units
        const int left = static_cast<int>(std::floor(centre - support));
        const int first = std::clamp(left, lowest, std::max(lowest, highest - taps.count + 1));
        taps.first[i] = first;
        float* w = &taps.weights[static_cast<size_t>(i) * taps.count];
        float sum = 0.0f;
        for (int j = left; j <= left + taps.count; ++j) {
            const float weight = Cubic(static_cast<float>((j + 0.5 - centre) / widen));
            if (weight == 0.0f) {
                continue;
            }
            const int clamped = std::clamp(j, lowest, highest);
            const int slot = clamped - first;
            if (slot >= 0 && slot < taps.count) {
                w[slot] += weight;
                sum += weight;
            }
        }
        if (sum != 0.0f) {
            for (int k = 0; k < taps.count; ++k) {
                w[k] /= sum;
            }
        }
    }
}

inline AxisTaps MakeTaps(double sourceStart, double sourceLength, int size, double extent,
                         int lowest, int highest) {
    AxisTaps taps;
    MakeTaps(taps, sourceStart, sourceLength, size, extent, lowest, highest);
    return taps;
}

// The four Keys weights (a = -0.5) of the taps at -1, 0, 1, 2 for a fraction t in [0, 1), for
// one float or, the same arithmetic lane by lane, a vector of them.
template <typename Float>
inline void CubicWeights(const Float& t, Float w[4]) {
    const Float t2 = t * t, t3 = t2 * t;
    w[0] = -0.5f * t3 + t2 - 0.5f * t;
    w[1] = 1.5f * t3 - 2.5f * t2 + 1.0f;
    w[2] = -1.5f * t3 + 2.0f * t2 + 0.5f * t;
    w[3] = 0.5f * t3 - 0.5f * t2;
}

inline uint32_t PackPremultiplied(float a, float r, float g, float b) {
    a = std::clamp(a, 0.0f, 255.0f);
    r = std::clamp(r, 0.0f, a);
    g = std::clamp(g, 0.0f, a);
    b = std::clamp(b, 0.0f, a);
    // Through int, which holds every value here and which vector lanes convert to directly.
    auto round = [](float v) { return static_cast<uint32_t>(static_cast<int>(v + 0.5f)); };
    return (round(a) << 24) | (round(r) << 16) | (round(g) << 8) | round(b);
}

// Pixel bounds of a rectangle inside an image: the first and last whole pixel it touches.
inline void PixelBounds(double start, double length, int imageSize, int& lowest, int& highest) {
    lowest = std::clamp(static_cast<int>(std::floor(start)), 0, imageSize - 1);
    highest = std::clamp(static_cast<int>(std::ceil(start + length)) - 1, lowest, imageSize - 1);
}

inline QImage AsPremultiplied(const QImage& image) {
    if (image.format() == QImage::Format_RGB32 ||
        image.format() == QImage::Format_ARGB32_Premultiplied) {
        return image;
    }
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Two channels of a word at once: each 16-bit lane times `factor` (at most 256), then >> 8.
inline uint32_t ScaleLanes(uint32_t lanes, uint32_t factor) {
    return ((lanes * factor) >> 8) & 0x00ff00ffu;
}

// Each 16-bit lane times `keep` / 255, rounded.
inline uint32_t KeepLanes(uint32_t lanes, uint32_t keep) {
    const uint32_t x = lanes * keep + 0x00800080u;
    return ((x + ((x >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
}

// Premultiplied `source`, its channels scaled by alphaScale / 256, over `target`.
inline uint32_t SourceOver(uint32_t source, uint32_t target, uint32_t alphaScale) {
    if (alphaScale < 256) {
        source = ScaleLanes(source & 0x00ff00ffu, alphaScale) |
                 (ScaleLanes((source >> 8) & 0x00ff00ffu, alphaScale) << 8);
    }
    const uint32_t alpha = source >> 24;
    if (alpha == 0) {
        return target;
    }
    if (alpha == 255) {
        return source;
    }
    const uint32_t keep = 255 - alpha;
    return source + (KeepLanes(target & 0x00ff00ffu, keep) |
                     (KeepLanes((target >> 8) & 0x00ff00ffu, keep) << 8));
}
// How much of each of `size` pixels along an axis the extent covers: 1 up to its last whole
// pixel, the fraction of a pixel it ends in, 0 beyond.
inline void Coverage(std::vector<float>& coverage, int size, double extent) {
    coverage.resize(static_cast<size_t>(std::max(size, 0)));
    for (int i = 0; i < size; ++i) {
        coverage[static_cast<size_t>(i)] = static_cast<float>(std::clamp(extent - i, 0.0, 1.0));
    }
}

inline std::vector<float> Coverage(int size, double extent) {
    std::vector<float> coverage;
    Coverage(coverage, size, extent);
    return coverage;
}
}  // namespace bicubic_detail

}  // namespace zorvik
