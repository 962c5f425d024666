/*
 * Builds a GIF in memory, byte by byte: the header and a global colour table, then for each frame
 * its control data, its rectangle and its pixels, then the end mark. The pixels go through a
 * packer of 9-bit codes whose bytes are cut into the length-prefixed blocks that GIF wants. The
 * squares are placed by the same functions that tests use to predict a frame, so patch must not
 * exceed width or height.
 */
#include "tests/support/animated_gif.h"

#include <cstdint>

namespace zorvik {

namespace {
// LZW codes of a fixed width (9 bits for 8-bit literals), packed from the lowest bit on.
class CGifCodes {
public:
    // At most 7 bits wait between calls, so 16 are held at most. Put(256) on an empty packer
    // writes the byte 0 and keeps a single 1 bit.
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

// GIF stores numbers of two bytes with the low byte first.
void PutWord(QByteArray& out, int value) {
    out.push_back(static_cast<char>(value & 0xff));
    out.push_back(static_cast<char>((value >> 8) & 0xff));
}
}  // namespace

QByteArray MakeAnimatedGif(int width, int height, int frames, int patch, int delay,
                           GifColours colours) {
    const bool rich = colours != GifColours::kPlain;
    // A decoder adds a table entry for each literal after the first: 250 literals fill 258 to 506.
    // Past 511 it would read 10-bit codes.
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
        const int x = i == 0 ? 0 : GifSquareX(i, width, patch);
        const int y = i == 0 ? 0 : GifSquareY(i, height, patch);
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
            const int pattern = colours == GifColours::kNoisy
                                    ? static_cast<int>((uint32_t(p) * 2654435761u) >> 13)
                                    : p % w + 3 * (p / w);
            codes.Put(rich ? pattern & 0xff : i == 0 ? 0 : 1 + i % 3);
        }
        codes.Put(kEnd);
        const QByteArray data = codes.Finish();
        // A block's length is one byte, so it holds at most 255.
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

}  // namespace zorvik
