// Helpers of the filter tests: a temporary folder, synthetic and random frames, checksums.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frame/frame_format.h"

namespace zorvik {

// A folder below $TMPDIR (or /tmp) removed with everything in it at the end of the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

void WriteFileBytes(const std::string& path, const std::string& bytes);
std::string ReadFileBytes(const std::string& path);

// The table row for a size and layout (the test fails when there is none).
FrameFormat FormatOf(uint32_t width, uint32_t height, uint32_t layout);

// Deterministic pseudo-random bytes.
std::vector<uint8_t> RandomBytes(size_t count, uint32_t seed);

// A smooth synthetic picture in the given format: gradients, a bright disc and sharp edges,
// valid in either layout.
std::vector<uint8_t> SyntheticFrame(const FrameFormat& format, uint32_t seed = 0);

// A frame of one colour (layout 0: blue, green, red bytes; layout 1: Y, U, V samples).
std::vector<uint8_t> UniformFrame(const FrameFormat& format, uint8_t c0, uint8_t c1, uint8_t c2);

// 64-bit FNV-1a over the bytes.
uint64_t Fnv1a(const uint8_t* data, size_t count);
inline uint64_t Fnv1a(const std::vector<uint8_t>& bytes) {
    return Fnv1a(bytes.data(), bytes.size());
}

}  // namespace zorvik
