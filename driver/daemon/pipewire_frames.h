// The pictures a PipeWire consumer is given: planar I420, or packed BGR (blue, green, red per
// pixel) with the rows top-down as every PipeWire consumer expects them. A camera payload of
// either layout is written into a consumer's buffer in the format that consumer has chosen.
#pragma once

#include <cstdint>
#include <vector>

#include "frame/frame_format.h"

namespace zorvik::velmora {

enum class ConsumerFormat { kI420, kBgr };

// Bytes of one picture and of one row of its first plane.
uint32_t ConsumerFrameSize(ConsumerFormat format, uint32_t width, uint32_t height);
uint32_t ConsumerStride(ConsumerFormat format, uint32_t width);

// The format a consumer gets without a conversion of colours from a camera of `layout`.
ConsumerFormat NativeConsumerFormat(uint32_t layout);

// Writes `payload` (one picture of `camera`'s row of the frame format table) as `format` into
// `out` (ConsumerFrameSize bytes). `scratch` is working room kept between calls.
void WriteConsumerFrame(const uint8_t* payload, const FrameFormat& camera, ConsumerFormat format,
                        uint8_t* out, std::vector<uint8_t>& scratch);

}  // namespace zorvik::velmora
