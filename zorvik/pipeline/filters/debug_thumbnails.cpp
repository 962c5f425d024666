/*
 * Copies the map into scratch, stretches it and draws it, then blends the reference into that same
 * copy for the second picture.
 */
#include "zorvik/pipeline/filters/debug_thumbnails.h"

#include <algorithm>

#include "frame/pixel.h"

namespace zorvik {

namespace {
uint8_t Stretch(uint8_t v) {
    // 8 gives 80 and 25 gives 250; from 26 the product would overflow a byte.
    if (v < 8) {
        return 0;
    }
    return v <= 25 ? static_cast<uint8_t>(v * 10) : 255;
}
}  // namespace

void DrawDebugThumbnails(FrameView out, ConstFrameView map, ConstFrameView reference,
                         std::vector<uint8_t>& scratch) {
    scratch.assign(map.data, map.data + map.Length());
    std::transform(scratch.begin(), scratch.end(), scratch.begin(), Stretch);
    FrameView thumbnail{scratch.data(), map.format};
    DrawMap(out, 0, 0, AsConst(thumbnail));
    if (!reference.data) {
        return;
    }
    const uint32_t cells = std::min(reference.Length(), map.Length());
    for (uint32_t i = 0; i < cells; ++i) {
        // The weights add up to 256, so the result fits a byte: 250 and 100 give 191.
        scratch[i] = static_cast<uint8_t>((scratch[i] * 156 + reference.data[i] * 100) >> 8);
    }
    DrawMap(out, 0, reference.Height() % out.Height(), AsConst(thumbnail));
}

}  // namespace zorvik
