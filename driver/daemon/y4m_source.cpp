/*
 * Reads pictures from a Y4M file in a loop and returns each as a frame in the chosen layout. The
 * constructor accepts only a size that the format table has for that layout and sizes one planar
 * buffer, which every NextFrame call overwrites.
 */
#include "driver/daemon/y4m_source.h"

#include <stdexcept>

#include "frame/layout_convert.h"

namespace zorvik::velmora {

Y4mSource::Y4mSource(const std::string& path, uint32_t layout) : m_reader(path) {
    const Y4mInfo& info = m_reader.Info();
    const FrameFormat* format = FindFrameFormatBySize(info.width, info.height, layout);
    if (format == nullptr) {
        throw std::runtime_error(path + ": " + std::to_string(info.width) + "x" +
                                 std::to_string(info.height) +
                                 " is not a camera size (see the frame format table)");
    }
    m_format = *format;
    m_planar.resize(info.FrameBytes());
}

double Y4mSource::FramesPerSecond() const {
    const Y4mInfo& info = m_reader.Info();
    // A header without a usable rate would give zero or a division by zero, so 25 is assumed.
    // Otherwise 30000/1001 gives about 29.97.
    if (info.rateNumerator == 0 || info.rateDenominator == 0) {
        return 25.0;
    }
    return static_cast<double>(info.rateNumerator) / info.rateDenominator;
}

FrameBytes Y4mSource::NextFrame() {
    // A failed read is taken as the end of the file and playback restarts. A second failure
    // straight after rewinding means there is no picture to play, and throwing avoids looping
    // forever.
    if (!m_reader.ReadFrame(m_planar.data())) {
        m_reader.Rewind();
        if (!m_reader.ReadFrame(m_planar.data())) {
            throw std::runtime_error(m_reader.Path() + ": no frames");
        }
    }
    if (m_format.layout == kLayoutPlanar420) {
        return FrameBytes(m_planar);
    }
    std::vector<uint8_t> bgr(m_format.length);
    Planar420ToBgrBottomUp(m_planar.data(), static_cast<uint32_t>(m_planar.size()), m_format.width,
                           m_format.height, bgr.data());
    return FrameBytes(std::move(bgr));
}

std::string Y4mSource::Describe() const {
    return "Y4M file " + m_reader.Path() + " " + std::to_string(m_format.width) + "x" +
           std::to_string(m_format.height) + " layout " + std::to_string(m_format.layout);
}

}  // namespace zorvik::velmora
