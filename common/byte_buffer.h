// CByteBuffer: a reference-counted byte buffer with a capacity and a length; every frame buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "common/ref_object.h"

namespace zorvik {

class CByteBuffer : public CRefObject {
public:
    explicit CByteBuffer(uint32_t capacity);
    CByteBuffer(const void* source, uint32_t count);
    ~CByteBuffer() override;

    // A new buffer of the same capacity holding a copy of the first Length() bytes.
    CRefPtr<CByteBuffer> Clone() const;

    uint8_t* Data() noexcept { return m_data; }
    const uint8_t* Data() const noexcept { return m_data; }
    uint32_t Capacity() const noexcept { return m_capacity; }
    uint32_t Length() const noexcept { return m_length; }
    void SetLength(uint32_t length) noexcept { m_length = length; }

private:
    uint8_t* m_data = nullptr;
    uint32_t m_capacity = 0;
    uint32_t m_length = 0;
};

}  // namespace zorvik
