// Byte payloads on the device connection travel as spans of bytes: a request's input, a reply's
// output, a control payload. A plain record (a device header, a frame request) is passed as the
// bytes it is made of.
#pragma once

#include <cstdint>
#include <ranges>
#include <span>
#include <type_traits>

namespace zorvik::velmora {

template <class T>
concept PlainRecord = std::is_trivially_copyable_v<T> && !std::ranges::range<T>;

template <PlainRecord T>
std::span<const uint8_t> BytesOf(const T& record) {
    return {reinterpret_cast<const uint8_t*>(&record), sizeof(T)};
}

template <PlainRecord T>
std::span<uint8_t> WritableBytesOf(T& record) {
    return {reinterpret_cast<uint8_t*>(&record), sizeof(T)};
}

}  // namespace zorvik::velmora
