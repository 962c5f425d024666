// The program's side of the driver contract: the header words it sends and the size rules of the
// frame exchange. Every request starts with a 36-byte DeviceHeader; a payload follows at byte 36.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "common/byte_buffer.h"
#include "driver/client/velmora_device.h"
#include "zorvik/pipeline/filter_switches.h"
#include "zorvik/pipeline/frame_engine.h"

namespace zorvik {

static_assert(std::endian::native == std::endian::little, "the header words are little-endian");

using velmora::DeviceHeader;

inline constexpr uint32_t kHeaderSize = sizeof(DeviceHeader);
inline constexpr uint32_t kNoClient = 0xFFFFFFFF;
inline constexpr uint32_t kMaxControlPayload = 250;

// The header of a control request carrying `payloadLength` bytes.
DeviceHeader MakeControlHeader(uint32_t sessionId, uint32_t payloadLength);
// The wait request before any offer has been answered.
DeviceHeader MakeInitialWaitRequest(uint32_t sessionId);

// The header at the start of `buffer` (which must hold at least kHeaderSize bytes of capacity).
inline DeviceHeader ReadHeader(const CByteBuffer& buffer) {
    DeviceHeader header;
    std::memcpy(&header, buffer.Data(), kHeaderSize);
    return header;
}
inline void WriteHeader(CByteBuffer& buffer, const DeviceHeader& header) {
    std::memcpy(buffer.Data(), &header, kHeaderSize);
}

// The reader's buffer size for its next exchange, given the current size (0 before the first one)
// and what the driver sent in the last one. A header-only reply announces the size of the frame
// that did not fit; a shorter reply shrinks the buffers to it.
uint32_t NextBufferSize(uint32_t currentSize, const CByteBuffer* received);
// The same for a reply of `length` bytes at `reply` received into `capacity` bytes (null: none
// received yet).
uint32_t NextBufferSize(uint32_t currentSize, const uint8_t* reply, uint32_t length,
                        uint32_t capacity);

// True when the switch of an effect that decides the processing (effects.h) is set, or the engine
// has active scripts.
bool IsProcessingActive(const FilterSwitches& switches, IFrameEngine& engine);

}  // namespace zorvik
