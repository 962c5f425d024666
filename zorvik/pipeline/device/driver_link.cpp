/*
 * Builds the headers the program sends and works out how large the next frame exchange must be.
 * The listener's requests and the reader's both start from MakeControlHeader. The reader feeds
 * each reply's length to NextBufferSize, so its window starts at header size and then follows the
 * frames.
 */
#include "zorvik/pipeline/device/driver_link.h"

#include <limits>

#include "common/exceptions.h"
#include "zorvik/pipeline/effects.h"
#include "zorvik/pipeline/pipeline_error_texts.h"

namespace zorvik {

DeviceHeader MakeControlHeader(uint32_t sessionId, uint32_t payloadLength) {
    DeviceHeader header{};
    header.headerSize = kHeaderSize;
    header.sessionId = sessionId;
    header.clientProcessId = kNoClient;
    header.clientSessionId = kNoClient;
    header.clientKey = kNoClient;
    header.payloadLength = payloadLength;
    return header;
}

DeviceHeader MakeInitialWaitRequest(uint32_t sessionId) {
    return MakeControlHeader(sessionId, 0);
}

uint32_t NextBufferSize(uint32_t currentSize, const CByteBuffer* received) {
    return received ? NextBufferSize(currentSize, received->Data(), received->Length(),
                                     received->Capacity())
                    : NextBufferSize(currentSize, nullptr, 0, 0);
}

uint32_t NextBufferSize(uint32_t currentSize, const uint8_t* reply, uint32_t length,
                        uint32_t capacity) {
    if (currentSize == 0 || !reply) {
        return kHeaderSize;
    }
    if (length < kHeaderSize) {
        return currentSize;
    }
    DeviceHeader header;
    std::memcpy(&header, reply, kHeaderSize);
    const uint32_t payloadLength = header.payloadLength;
    if (payloadLength == 0) {
        return currentSize;
    }
    // A bare header with a payload length announces a frame that did not fit: 1000 gives a next
    // size of 1036. The check keeps the sum from wrapping round to a tiny size.
    if (length == kHeaderSize) {
        if (payloadLength > std::numeric_limits<uint32_t>::max() - kHeaderSize) {
            throw CBadParam(kFrameSizeOutOfRange);
        }
        return kHeaderSize + payloadLength;
    }
    // A frame of 536 bytes received into 1036 shrinks the size to 536; one that fills the buffer
    // leaves it unchanged.
    if (length < capacity) {
        return length;
    }
    return currentSize;
}

bool IsProcessingActive(const FilterSwitches& switches, IFrameEngine& engine) {
    // The engine is asked only when no deciding switch is set.
    return CEffectSwitches(switches).AnyDecidesProcessing() || engine.IsActive();
}

}  // namespace zorvik
