/*
 * Walks the blocks of a GIF file in order and collects one delay for each image without decoding
 * picture data. A graphic control block sets a pending delay, which the next image takes and
 * resets to 0. The cursor's Skip and SkipSubBlocks check the size left, but Byte and Word do not,
 * so Has must be asked before them.
 */
#include "zorvik/engine/draw/gif_delays.h"

#include <cstdint>

namespace zorvik {

namespace {
class ByteCursor {
public:
    explicit ByteCursor(const QByteArray& data) : m_data(data) {}
    bool Has(qsizetype n) const { return m_pos + n <= m_data.size(); }
    uint8_t Byte() { return static_cast<uint8_t>(m_data[m_pos++]); }
    int Word() {
        const int low = Byte();
        return low | (Byte() << 8);
    }
    bool Skip(qsizetype n) {
        if (!Has(n)) {
            return false;
        }
        m_pos += n;
        return true;
    }
    // Skips data sub-blocks up to and including the zero-length terminator.
    bool SkipSubBlocks() {
        while (Has(1)) {
            const uint8_t length = Byte();
            if (length == 0) {
                return true;
            }
            if (!Skip(length)) {
                return false;
            }
        }
        return false;
    }

private:
    const QByteArray& m_data;
    qsizetype m_pos = 0;
};

qsizetype ColourTableBytes(uint8_t packed) {
    // The top bit says that a table follows, and the low three bits give its size: 7 means 2 << 7
    // = 256 colours, or 768 bytes.
    return (packed & 0x80) ? 3 * (qsizetype{2} << (packed & 0x07)) : 0;
}
}  // namespace

std::optional<std::vector<int>> ReadGifFrameDelays(const QByteArray& file) {
    if (!file.startsWith("GIF87a") && !file.startsWith("GIF89a")) {
        return std::nullopt;
    }
    ByteCursor in(file);
    if (!in.Skip(10) || !in.Has(3)) {
        return std::nullopt;
    }
    const uint8_t screenPacked = in.Byte();
    if (!in.Skip(2) || !in.Skip(ColourTableBytes(screenPacked))) {
        return std::nullopt;
    }
    std::vector<int> delays;
    int pendingDelay = 0;
    while (in.Has(1)) {
        const uint8_t introducer = in.Byte();
        if (introducer == 0x3b) {  // trailer
            return delays;
        }
        if (introducer == 0x21) {  // extension
            if (!in.Has(1)) {
                return std::nullopt;
            }
            const uint8_t label = in.Byte();
            if (label == 0xf9 && in.Has(6)) {  // graphic control: size 4, packed, delay, index
                const uint8_t size = in.Byte();
                in.Byte();
                pendingDelay = in.Word();
                // A size of 4 leaves one byte here, the colour index; the zero terminator after it
                // is left for SkipSubBlocks.
                if (!in.Skip(size - 3)) {
                    return std::nullopt;
                }
            }
            if (!in.SkipSubBlocks()) {
                return std::nullopt;
            }
        } else if (introducer == 0x2c) {  // image descriptor
            if (!in.Skip(8) || !in.Has(1)) {
                return std::nullopt;
            }
            const uint8_t packed = in.Byte();
            if (!in.Skip(ColourTableBytes(packed)) || !in.Skip(1) || !in.SkipSubBlocks()) {
                return std::nullopt;
            }
            // Reached only when the image's data is complete: a file that ends inside an image
            // gives nothing, not the delays collected so far.
            delays.push_back(pendingDelay);
            pendingDelay = 0;
        } else {
            return std::nullopt;
        }
    }
    return delays;  // a file cut short after its last image still animates as far as it goes
}

}  // namespace zorvik
