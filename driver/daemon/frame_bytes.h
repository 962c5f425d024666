// One frame payload shared without copying: an immutable byte block and the range of it that is
// the picture (a program's returned frame sits behind its 36-byte header), with the camera's
// stamp: when the camera took it (CLOCK_MONOTONIC, ns) and its number in the camera's sequence.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace zorvik::velmora {

class FrameBytes {
public:
    FrameBytes() = default;
    explicit FrameBytes(std::vector<uint8_t> bytes, size_t offset = 0)
        : m_bytes(std::make_shared<const std::vector<uint8_t>>(std::move(bytes))),
          m_offset(offset) {}

    const uint8_t* Data() const { return m_bytes ? m_bytes->data() + m_offset : nullptr; }
    uint32_t Length() const {
        return m_bytes ? static_cast<uint32_t>(m_bytes->size() - m_offset) : 0;
    }
    bool IsEmpty() const { return Length() == 0; }

    int64_t CameraTimeNs() const { return m_cameraTimeNs; }
    uint64_t CameraSequence() const { return m_cameraSequence; }
    void Stamp(int64_t cameraTimeNs, uint64_t cameraSequence) {
        m_cameraTimeNs = cameraTimeNs;
        m_cameraSequence = cameraSequence;
    }
    // The stamp of the camera frame this picture was made from.
    void StampLike(const FrameBytes& cameraFrame) {
        Stamp(cameraFrame.m_cameraTimeNs, cameraFrame.m_cameraSequence);
    }

private:
    std::shared_ptr<const std::vector<uint8_t>> m_bytes;
    size_t m_offset = 0;
    int64_t m_cameraTimeNs = 0;
    uint64_t m_cameraSequence = 0;
};

}  // namespace zorvik::velmora
