/*
 * Gives callers a planar picture without copying when the payload already is one; otherwise the
 * result lives in scratch and lasts until scratch is next changed.
 */
#include "frame/planar_picture.h"

#include "frame/layout_convert.h"

namespace zorvik {

const uint8_t* AsPlanar420(const uint8_t* payload, const FrameFormat& format,
                           std::vector<uint8_t>& scratch) {
    if (format.layout == kLayoutPlanar420) {
        return payload;
    }
    if (format.layout != kLayoutBgrBottomUp) {
        return nullptr;
    }
    scratch.resize(size_t{format.width} * format.height * 3 / 2);
    BgrBottomUpToPlanar420(payload, format.width, format.height, scratch.data());
    return scratch.data();
}

}  // namespace zorvik
