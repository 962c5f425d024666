#include "zorvik/engine/draw/image_scale.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "frame/kernel_attributes.h"
#include "frame/kernel_variants.h"

namespace zorvik {

namespace {
constexpr int kFixedScale = 1 << 16;
constexpr int kHalfPoint = 1 << 15;
// Qt's raster engine fetches a span in pieces of at most this many pixels, each from its own
// starting point.
constexpr int kFetchPiece = 2048;

bool IsScalable(const QImage& image) {
    return image.format() == QImage::Format_RGB32 ||
           image.format() == QImage::Format_ARGB32_Premultiplied;
}

// Qt's qRound for doubles.
int Round(double d) {
    return d >= 0.0 ? int(d + 0.5) : int(d - double(int(d - 1)) + 0.5) + int(d - 1);
}

// The target and source rectangles after the part of the source outside the picture has been cut
// off together with its share of the target (QPainter::drawImage's own step).
struct Placement {
    double x, y, w, h;      // target
    double sx, sy, sw, sh;  // source
};

bool Place(const QRectF& targetRect, const QImage& source, const QRectF& sourceRect, Placement& p) {
    p = {targetRect.x(), targetRect.y(), targetRect.width(), targetRect.height(),
         sourceRect.x(), sourceRect.y(), sourceRect.width(), sourceRect.height()};
    const double width = source.width(), height = source.height();
    if (p.sw <= 0) {
        p.sw = width - p.sx;
    }
    if (p.sh <= 0) {
        p.sh = height - p.sy;
    }
    if (p.w < 0) {
        p.w = p.sw;
    }
    if (p.h < 0) {
        p.h = p.sh;
    }
    if (p.sx < 0) {
        const double ratio = p.sx * p.w / p.sw;
        p.x -= ratio;
        p.w += ratio;
        p.sw += p.sx;
        p.sx = 0;
    }
    if (p.sy < 0) {
        const double ratio = p.sy * p.h / p.sh;
        p.y -= ratio;
        p.h += ratio;
        p.sh += p.sy;
        p.sy = 0;
    }
    if (p.sw + p.sx > width) {
        const double delta = p.sw - (width - p.sx);
        const double ratio = delta * p.w / p.sw;
        p.sw -= delta;
        p.w -= ratio;
    }
    if (p.sh + p.sy > height) {
        const double delta = p.sh - (height - p.sy);
        const double ratio = delta * p.h / p.sh;
        p.sh -= delta;
        p.h -= ratio;
    }
    return p.w != 0 && p.h != 0 && p.sw > 0 && p.sh > 0;
}

// The source pixels a draw may read: the source rectangle widened to whole pixels, within the
// picture (x2 and y2 past the last).
struct Texture {
    const uchar* bits = nullptr;
    qsizetype stride = 0;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;

    const uint32_t* Row(int y) const {
        return reinterpret_cast<const uint32_t*>(bits + stride * y);
    }
};

Texture TextureOf(const QImage& source, const Placement& p) {
    Texture t;
    t.bits = source.constBits();
    t.stride = source.bytesPerLine();
    t.x1 = int(p.sx);
    t.y1 = int(p.sy);
    t.x2 = std::min(int(std::ceil(p.sx + p.sw)), source.width());
    t.y2 = std::min(int(std::ceil(p.sy + p.sh)), source.height());
    return t;
}

// The two neighbours of a sample, both held at the edge outside [low, high].
inline void Neighbours(int low, int high, int& v1, int& v2) {
    if (v1 < low) {
        v2 = v1 = low;
    } else if (v1 >= high) {
        v2 = v1 = high;
    } else {
        v2 = v1 + 1;
    }
}

// Per channel (a * (256 - d) + b * d) >> 8, d in 0..255.
inline uint32_t Mix8(uint32_t a, uint32_t b, uint32_t d) {
    const uint32_t id = 256 - d;
    const uint32_t rb = (a & 0xff00ff) * id + (b & 0xff00ff) * d;
    const uint32_t ag = ((a >> 8) & 0xff00ff) * id + ((b >> 8) & 0xff00ff) * d;
    return ((rb >> 8) & 0xff00ff) | (ag & 0xff00ff00);
}

// Per channel the four neighbours with 4-bit weights (dx, dy in 0..16), the sum >> 8.
inline uint32_t Mix4(uint32_t tl, uint32_t tr, uint32_t bl, uint32_t br, uint32_t dx, uint32_t dy) {
    const uint32_t wbr = dx * dy, wtr = 16 * dx - wbr, wbl = 16 * dy - wbr;
    const uint32_t wtl = 256 - 16 * dx - 16 * dy + wbr;
    const uint32_t rb = (tl & 0xff00ff) * wtl + (tr & 0xff00ff) * wtr + (bl & 0xff00ff) * wbl +
                        (br & 0xff00ff) * wbr;
    const uint32_t ag = ((tl >> 8) & 0xff00ff) * wtl + ((tr >> 8) & 0xff00ff) * wtr +
                        ((bl >> 8) & 0xff00ff) * wbl + ((br >> 8) & 0xff00ff) * wbr;
    return ((rb >> 8) & 0xff00ff) | (ag & 0xff00ff00);
}

// Every column of a row pair mixed vertically.
ZORVIK_VECTOR_KERNEL void MixRows(uint32_t* __restrict out, const uint32_t* __restrict top,
                                  const uint32_t* __restrict bottom, uint32_t disty, int count) {
    for (int c = 0; c < count; ++c) {
        out[c] = Mix8(top[c], bottom[c], disty);
    }
}

// Every target column from its two mixed source columns.
ZORVIK_VECTOR_KERNEL void MixAcross(uint32_t* __restrict out, const uint32_t* __restrict columns,
                                    const int32_t* __restrict left, const int32_t* __restrict right,
                                    const uint32_t* __restrict weight, int count) {
    for (int i = 0; i < count; ++i) {
        out[i] = Mix8(columns[left[i]], columns[right[i]], weight[i]);
    }
}

// Target to source in the raster engine's numbers: the draw's matrix moved by 1/65536 of a pixel,
// inverted as QTransform inverts a scaling.
struct Inverse {
    double m11, m22, dx, dy;
};

Inverse InverseOf(const Placement& p) {
    const double scaleX = p.w / p.sw, scaleY = p.h / p.sh;
    const double forwardDx = p.x + -p.sx * scaleX, forwardDy = p.y + -p.sy * scaleY;
    constexpr double kDelta = 1.0 / 65536;
    const double dx = kDelta * scaleX + forwardDx, dy = kDelta * scaleY + forwardDy;
    return {1 / scaleX, 1 / scaleY, -dx / scaleX, -dy / scaleY};
}

// The pixels from the rounded start to the rounded end, within [0, size).
void CentresInside(double from, double to, int size, int& first, int& end) {
    first = std::max(0, Round(from));
    end = std::min(size, Round(to));
}

// The columns of one draw: for every target column its two source columns and weight, the same on
// every row (the matrix only scales). Shrinking more than twice across, Qt's vector path: the
// columns held at the left edge, then runs of `run` columns with 4-bit weights while both
// neighbours lie inside, the rest with 8-bit ones.
void PlanColumns(ImageScaleScratch& plan, const Texture& t, const Inverse& inverse, int x0, int x1,
                 bool shrinks, int run) {
    const int fdx = int(inverse.m11 * kFixedScale);
    const size_t n = static_cast<size_t>(x1 - x0);
    plan.left.resize(n);
    plan.right.resize(n);
    plan.weight.resize(n);
    plan.fourBit.assign(n, 0);
    for (int piece = x0; piece < x1; piece += kFetchPiece) {
        const int length = std::min(kFetchPiece, x1 - piece);
        int fx = int((inverse.m11 * (piece + 0.5) + inverse.dx) * kFixedScale) - kHalfPoint;
        const size_t at = static_cast<size_t>(piece - x0);
        int i = 0;
        auto eightBit = [&](int k) {
            int c1 = fx >> 16, c2;
            Neighbours(t.x1, t.x2 - 1, c1, c2);
            plan.left[at + k] = c1;
            plan.right[at + k] = c2;
            plan.weight[at + k] = static_cast<uint32_t>(fx & 0xffff) >> 8;
        };
        if (shrinks) {
            for (; i < length; ++i, fx += fdx) {
                int c1 = fx >> 16, c2;
                Neighbours(t.x1, t.x2 - 1, c1, c2);
                if (c1 != c2) {
                    break;
                }
                eightBit(i);
            }
            int bounded = length;
            if (fdx > 0) {
                const int64_t maxFx = int64_t(t.x2 - 1) * kFixedScale;
                bounded = static_cast<int>(std::min<int64_t>(bounded, i + (maxFx - fx) / fdx));
            }
            for (; i < bounded - (run - 1); i += run) {
                for (int k = i; k < i + run; ++k, fx += fdx) {
                    const int c = static_cast<int>(static_cast<uint32_t>(fx) >> 16);
                    plan.left[at + k] = c;
                    plan.right[at + k] = c + 1;
                    plan.weight[at + k] = ((static_cast<uint32_t>(fx & 0xffff) >> 8) + 8) >> 4;
                    plan.fourBit[at + k] = 1;
                }
            }
        }
        for (; i < length; ++i, fx += fdx) {
            eightBit(i);
        }
    }
}

void Stretch(QImage& target, const QImage& source, const Placement& p, ImageScaleScratch& scratch) {
    int x0, x1, y0, y1;
    CentresInside(std::min(p.x, p.x + p.w), std::max(p.x, p.x + p.w), target.width(), x0, x1);
    CentresInside(std::min(p.y, p.y + p.h), std::max(p.y, p.y + p.h), target.height(), y0, y1);
    if (x0 >= x1 || y0 >= y1) {
        return;
    }
    const Texture t = TextureOf(source, p);
    const Inverse inverse = InverseOf(p);
    const int fdx = int(inverse.m11 * kFixedScale);
    const bool shrinks = std::abs(fdx) > 2 * kFixedScale && !(std::abs(inverse.m22) < 1.0 / 8);
    PlanColumns(scratch, t, inverse, x0, x1, shrinks, (HostCpuFeatures() & kCpuAvx2) != 0 ? 8 : 4);
    scratch.columns.resize(static_cast<size_t>(t.x2));
    const int n = x1 - x0;
    for (int y = y0; y < y1; ++y) {
        const int fy = int((inverse.m22 * (y + 0.5) + inverse.dy) * kFixedScale) - kHalfPoint;
        int r1 = fy >> 16, r2;
        Neighbours(t.y1, t.y2 - 1, r1, r2);
        const uint32_t* top = t.Row(r1);
        const uint32_t* bottom = t.Row(r2);
        const uint32_t disty = static_cast<uint32_t>(fy & 0xffff) >> 8;
        MixRows(scratch.columns.data() + t.x1, top + t.x1, bottom + t.x1, disty, t.x2 - t.x1);
        auto* row = reinterpret_cast<uint32_t*>(target.scanLine(y)) + x0;
        MixAcross(row, scratch.columns.data(), scratch.left.data(), scratch.right.data(),
                  scratch.weight.data(), n);
        if (shrinks) {
            const uint32_t disty4 = (disty + 8) >> 4;
            for (int i = 0; i < n; ++i) {
                if (scratch.fourBit[i]) {
                    const int l = scratch.left[i], r = scratch.right[i];
                    row[i] = Mix4(top[l], top[r], bottom[l], bottom[r], scratch.weight[i], disty4);
                }
            }
        }
    }
}

// A part of the target's size: the source pixels at the rounded offset, where there are any.
void Copy(QImage& target, const QImage& source, const Placement& p) {
    const int xOffset = -Round(-(p.sx - p.x)), yOffset = -Round(-(p.sy - p.y));
    const int x0 = std::max({Round(p.x), 0, -xOffset});
    const int x1 = std::min({Round(p.x + p.w), target.width(), source.width() - xOffset});
    const int y0 = std::max({Round(p.y), 0, -yOffset});
    const int y1 = std::min({Round(p.y + p.h), target.height(), source.height() - yOffset});
    if (x0 >= x1) {
        return;
    }
    for (int y = y0; y < y1; ++y) {
        const auto* from = reinterpret_cast<const uint32_t*>(source.constScanLine(y + yOffset));
        auto* to = reinterpret_cast<uint32_t*>(target.scanLine(y));
        std::memcpy(to + x0, from + x0 + xOffset, sizeof(uint32_t) * static_cast<size_t>(x1 - x0));
    }
}
}  // namespace

void ScaleImage(QImage& target, const QRectF& targetRect, const QImage& source,
                const QRectF& sourceRect) {
    ImageScaleScratch scratch;
    ScaleImage(target, targetRect, source, sourceRect, scratch);
}

void ScaleImage(QImage& target, const QRectF& targetRect, const QImage& source,
                const QRectF& sourceRect, ImageScaleScratch& scratch) {
    if (!IsScalable(target) || !IsScalable(source)) {
        ScaleImageReference(target, targetRect, source, sourceRect);
        return;
    }
    Placement p;
    if (target.isNull() || source.isNull() || !Place(targetRect, source, sourceRect, p)) {
        return;
    }
    if (p.w == p.sw && p.h == p.sh) {
        Copy(target, source, p);
    } else {
        Stretch(target, source, p, scratch);
    }
}

void ScaleImageReference(QImage& target, const QRectF& targetRect, const QImage& source,
                         const QRectF& sourceRect) {
    QPainter painter(&target);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(targetRect, source, sourceRect);
}

}  // namespace zorvik
