#include "zorvik/pipeline/device/driver_link.h"

#include <limits>

#include "common/exceptions.h"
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
    if (currentSize == 0 || !received) {
        return kHeaderSize;
    }
    if (received->Length() < kHeaderSize) {
        return currentSize;
    }
    const uint32_t payloadLength = ReadHeader(*received).payloadLength;
    if (payloadLength == 0) {
        return currentSize;
    }
    if (received->Length() == kHeaderSize) {
        if (payloadLength > std::numeric_limits<uint32_t>::max() - kHeaderSize) {
            throw CBadParam(kFrameSizeOutOfRange);
        }
        return kHeaderSize + payloadLength;
    }
    if (received->Length() < received->Capacity()) {
        return received->Length();
    }
    return currentSize;
}

bool IsProcessingActive(const FilterSwitches& switches, IFrameEngine& engine) {
    return switches.faceTracking || switches.noiseFilter || switches.solarize || switches.inverse ||
           switches.edgeDetection || engine.IsActive();
}

}  // namespace zorvik
