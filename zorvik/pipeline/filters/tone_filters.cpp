/*
 * Applies the switched-on tone filters to a frame in place, fusing neighbours where one byte map
 * can replace several passes. RunToneFilters picks the path: edge strengths looked up in a
 * ready-mapped table, or EdgeDetect followed by SolarizeAndInvert. RunToneFiltersReference runs
 * the plain forms in the same order, which both paths must reproduce.
 */
#include "zorvik/pipeline/filters/tone_filters.h"

#include <algorithm>
#include <array>

#include "zorvik/pipeline/filters/byte_table.h"
#include "zorvik/pipeline/filters/invert.h"
#include "zorvik/pipeline/filters/solarize.h"

namespace zorvik {

namespace {

// The byte map of Solarize and Invert in layout 0, as far as they are switched on.
std::array<uint8_t, 256> ByteMap(bool solarize, bool inverse) {
    std::array<uint8_t, 256> map{};
    for (size_t i = 0; i < 256; ++i) {
        const uint8_t solarized = solarize ? SolarizeCurve()[i] : static_cast<uint8_t>(i);
        map[i] = inverse ? static_cast<uint8_t>(255 - solarized) : solarized;
    }
    return map;
}

// EdgeDetect's doubled strength through the map: entry s is map(min(255, 2 s)).
ByteTable StrengthTable(bool solarize, bool inverse) {
    const std::array<uint8_t, 256> map = ByteMap(solarize, inverse);
    std::array<uint8_t, 256> strengths{};
    for (size_t s = 0; s < 256; ++s) {
        // Doubling saturates: with inverse alone, s = 100 gives 255 - 200 = 55, and every s from
        // 128 up gives 0.
        strengths[s] = map[std::min<size_t>(255, 2 * s)];
    }
    return MakeByteTable(strengths);
}

// The strength tables, by (solarize, inverse) as 2 * solarize + inverse.
const ByteTable& StrengthTableFor(bool solarize, bool inverse) {
    // Built once, on the first call; the initialisers must stay in index order, so solarize alone
    // is entry 2.
    static const std::array<ByteTable, 4> tables = {
        StrengthTable(false, false), StrengthTable(false, true), StrengthTable(true, false),
        StrengthTable(true, true)};
    return tables[2 * solarize + inverse];
}

void SolarizeAndInvert(FrameView image, bool solarize, bool inverse) {
    if (solarize) {
        inverse ? SolarizeThenInvert(image) : Solarize(image);
    } else if (inverse) {
        Invert(image);
    }
}

}  // namespace

void RunToneFilters(FrameView image, const ToneSwitches& switches, EdgeDetectState& state) {
    const bool mapped = switches.solarize || switches.inverse;
    // Layout 1 is excluded because its Solarize mixes Y, U and V, which no single-byte map can
    // express.
    if (switches.edgeDetection && mapped && image.Layout() == kLayoutBgrBottomUp) {
        EdgeDetectMapped(image, state, StrengthTableFor(switches.solarize, switches.inverse));
        // The table already holds Solarize and Invert; falling through would apply them twice.
        return;
    }
    if (switches.edgeDetection) {
        EdgeDetect(image, state);
    }
    SolarizeAndInvert(image, switches.solarize, switches.inverse);
}

void RunToneFiltersReference(FrameView image, const ToneSwitches& switches) {
    if (switches.edgeDetection) {
        EdgeDetectReference(image);
    }
    if (switches.solarize) {
        SolarizeReference(image);
    }
    if (switches.inverse) {
        InvertReference(image);
    }
}

}  // namespace zorvik
