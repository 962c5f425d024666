// A frame view: the bytes of one picture, the format row that says how they are laid out, and
// the distance between its rows. Kernels take views instead of loose pointers and sizes.
//
// A payload's rows are packed (stride 0 stands for that); a view may also describe rows with
// padding after them. The stride is that of the first plane (layout 0: the BGR rows, layout 1:
// the Y rows, layout 2: the map rows); layout 1's U and V planes have half of it, and each plane
// begins after the last row of the one before.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/frame_format.h"

namespace zorvik {

template <typename Byte>
struct BasicFrameView {
    Byte* data = nullptr;
    FrameFormat format{};
    uint32_t stride = 0;  // bytes from one row to the next; 0: packed rows

    uint32_t Width() const { return format.width; }
    uint32_t Height() const { return format.height; }
    uint32_t Length() const { return format.length; }
    uint32_t Layout() const { return format.layout; }
    size_t Pixels() const { return static_cast<size_t>(format.width) * format.height; }

    // Bytes of picture per row of the first plane, and from one row to the next.
    uint32_t RowBytes() const {
        return format.layout == kLayoutBgrBottomUp ? 3 * format.width : format.width;
    }
    uint32_t Stride() const { return stride ? stride : RowBytes(); }
    bool IsPacked() const { return Stride() == RowBytes(); }
    // Row y of the first plane as it lies in memory (layout 0 keeps the picture's bottom row
    // first).
    Byte* Row(uint32_t y) const { return data + static_cast<size_t>(y) * Stride(); }

    // The planes: layout 1 has three (Y, U, V), the others one.
    uint32_t Planes() const { return format.layout == kLayoutPlanar420 ? 3 : 1; }
    uint32_t PlaneRows(uint32_t plane) const { return plane ? format.height / 2 : format.height; }
    uint32_t PlaneRowBytes(uint32_t plane) const { return plane ? format.width / 2 : RowBytes(); }
    uint32_t PlaneStride(uint32_t plane) const {
        return plane ? (stride ? stride / 2 : format.width / 2) : Stride();
    }
    Byte* Plane(uint32_t plane) const {
        if (plane == 0) {
            return data;
        }
        if (!stride) {
            return data + Pixels() + (plane == 2 ? Pixels() / 4 : 0);
        }
        const size_t u = static_cast<size_t>(format.height) * stride;
        return data + u + (plane == 2 ? static_cast<size_t>(format.height / 2) * (stride / 2) : 0);
    }
    Byte* PlaneRow(uint32_t plane, uint32_t y) const {
        return Plane(plane) + static_cast<size_t>(y) * PlaneStride(plane);
    }
    // The byte of component c (as in PixelOffset) of pixel (x, y), y from the top.
    size_t Offset(uint32_t x, uint32_t y, uint32_t c) const {
        if (!stride) {
            return PixelOffset(format, x, y, c);
        }
        switch (format.layout) {
            case kLayoutBgrBottomUp:
                return static_cast<size_t>(format.height - 1 - y) * stride + 3 * x + c;
            case kLayoutPlanar420:
                return static_cast<size_t>(PlaneRow(c, c ? y / 2 : y) - data) + (c ? x / 2 : x);
            default:
                return static_cast<size_t>(y) * stride + x;
        }
    }
    // Layout 1 planes (the Y plane is `data` itself).
    Byte* UPlane() const { return Plane(1); }
    Byte* VPlane() const { return Plane(2); }
};

using FrameView = BasicFrameView<uint8_t>;
using ConstFrameView = BasicFrameView<const uint8_t>;

inline ConstFrameView AsConst(const FrameView& view) {
    return {view.data, view.format, view.stride};
}

}  // namespace zorvik
