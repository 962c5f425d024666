/*
 * Owns the memory of a byte buffer: both constructors take it from one aligned allocator and the
 * destructor frees it, while Clone fills a second buffer of its own.
 */
#include "common/byte_buffer.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace zorvik {

namespace {
// Frame buffers are aligned for vector loads.
constexpr size_t kAlignment = 64;

uint8_t* AllocateBytes(uint32_t count) {
    // aligned_alloc wants a multiple of the alignment, so the size is rounded up: 1 gives 64, 65
    // gives 128. A count of 0 stays 0 here and gets one full block below.
    size_t size = (static_cast<size_t>(count) + kAlignment - 1) / kAlignment * kAlignment;
    if (size == 0) {
        size = kAlignment;
    }
    void* p = std::aligned_alloc(kAlignment, size);
    if (!p) {
        throw std::bad_alloc();
    }
    return static_cast<uint8_t*>(p);
}
}  // namespace

CByteBuffer::CByteBuffer(uint32_t capacity)
    : m_data(AllocateBytes(capacity)), m_capacity(capacity) {}

CByteBuffer::CByteBuffer(const void* source, uint32_t count)
    : m_data(AllocateBytes(count)), m_capacity(count), m_length(count) {
    // With a count of 0 the source is not touched and may be null.
    if (count) {
        std::memcpy(m_data, source, count);
    }
}

CByteBuffer::~CByteBuffer() {
    std::free(m_data);
}

CRefPtr<CByteBuffer> CByteBuffer::Clone() const {
    CRefPtr<CByteBuffer> copy = MakeRef<CByteBuffer>(m_capacity);
    if (m_length) {
        std::memcpy(copy->Data(), m_data, m_length);
    }
    copy->SetLength(m_length);
    return copy;
}

}  // namespace zorvik
