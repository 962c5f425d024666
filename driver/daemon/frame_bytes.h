// One frame payload shared without copying: an immutable byte block and the range of it that is
// the picture (a program's returned frame sits behind its 36-byte header).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace velmora {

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

private:
    std::shared_ptr<const std::vector<uint8_t>> m_bytes;
    size_t m_offset = 0;
};

}  // namespace velmora
