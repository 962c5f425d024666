// A frame view: the bytes of one picture and the format row that says how they are laid out.
// Kernels take views instead of loose pointers and sizes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zorvik/pipeline/frame_format.h"

template <typename Byte>
struct BasicFrameView {
    Byte* data = nullptr;
    FrameFormat format{};

    uint32_t Width() const { return format.width; }
    uint32_t Height() const { return format.height; }
    uint32_t Length() const { return format.length; }
    uint32_t Layout() const { return format.layout; }
    size_t Pixels() const { return static_cast<size_t>(format.width) * format.height; }
    // Layout 1 planes (the Y plane is `data` itself).
    Byte* UPlane() const { return data + Pixels(); }
    Byte* VPlane() const { return data + Pixels() + Pixels() / 4; }
};

using FrameView = BasicFrameView<uint8_t>;
using ConstFrameView = BasicFrameView<const uint8_t>;

inline ConstFrameView AsConst(const FrameView& view) {
    return {view.data, view.format};
}
