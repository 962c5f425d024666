// Reading and writing YUV4MPEG2 (Y4M) video files with 8-bit 4:2:0 pictures: the offline video
// format of the driver stand-in's file camera and recorders and of zorvik-render.
//
// A frame is one planar picture: a Y plane of width x height bytes, then a U and a V plane of
// ((width + 1) / 2) x ((height + 1) / 2) bytes each. For the even sizes of the frame format table
// this is exactly a layout 1 payload.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "common/exceptions.h"
#include "common/output_file.h"

namespace zorvik {

// A malformed or unreadable file, or a failed write. what() names the file and the fault.
class CY4mError : public CAppException {
public:
    explicit CY4mError(std::string message) : m_text(std::move(message)) {}
    const char* what() const noexcept override { return m_text.c_str(); }

private:
    std::string m_text;
};

struct Y4mInfo {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t rateNumerator = 25;  // frames per second = rateNumerator / rateDenominator
    uint32_t rateDenominator = 1;
    // The C tag's value as read ("420jpeg", "420mpeg2", "420paldv", "420"), or "" when absent.
    // All of them mean 8-bit 4:2:0; only the chroma siting differs.
    std::string colourSpace;
    // The I (interlacing, "p", "t", "b", "m") and A (pixel aspect, "1:1") values as read, or ""
    // when absent; they do not change how the pictures are stored. Written back only when set.
    std::string interlacing;
    std::string aspect;

    uint32_t ChromaWidth() const { return (width + 1) / 2; }
    uint32_t ChromaHeight() const { return (height + 1) / 2; }
    // Bytes of one frame's picture (without the FRAME line).
    size_t FrameBytes() const;
    // Milliseconds from the start of the file to the start of frame `index` (rounded down).
    uint64_t FrameStartMs(uint64_t index) const;
};

// The largest width or height accepted: guards against absurd allocations from a damaged header.
inline constexpr uint32_t kY4mMaxDimension = 16384;

namespace y4m_detail {
struct FileCloser {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;
}  // namespace y4m_detail

class CY4mReader {
public:
    // Opens the file and reads its stream header. Throws CY4mError.
    explicit CY4mReader(const std::string& path);

    const Y4mInfo& Info() const { return m_info; }
    const std::string& Path() const { return m_path; }

    // Reads the next frame's picture into `picture` (Info().FrameBytes() bytes). Returns false at
    // the clean end of the file; throws CY4mError on a malformed FRAME line or a truncated frame.
    bool ReadFrame(uint8_t* picture);

    // Goes back to the first frame (a looping file camera).
    void Rewind();

    // Number of frames read since opening or the last Rewind.
    uint64_t FramesRead() const { return m_framesRead; }

private:
    [[noreturn]] void Fail(const std::string& what) const;
    void ReadStreamHeader();
    std::string ReadLine(const char* what, bool* atEnd);

    std::string m_path;
    y4m_detail::FilePtr m_file;
    Y4mInfo m_info;
    long m_firstFrameOffset = 0;
    uint64_t m_framesRead = 0;
};

class CY4mWriter {
public:
    // Starts writing `path` as COutputFile does: a regular file through a temporary file beside
    // it, which appears under its name only when Commit() succeeds; a device or a fifo directly;
    // "-" on the standard output. Throws CY4mError when the size or rate cannot be written or the
    // target cannot be opened. `waitForReader` as for COutputFile::Open.
    CY4mWriter(const std::string& path, const Y4mInfo& info, bool waitForReader = true);
    // Without a successful Commit() a temporary file is removed.
    ~CY4mWriter() = default;
    CY4mWriter(const CY4mWriter&) = delete;
    CY4mWriter& operator=(const CY4mWriter&) = delete;

    const Y4mInfo& Info() const { return m_info; }

    // Appends one frame (Info().FrameBytes() bytes). Throws CY4mError on a write failure.
    void WriteFrame(const uint8_t* picture);

    // Flushes and closes, renaming a temporary file to the final name. Throws CY4mError.
    void Commit();

    uint64_t FramesWritten() const { return m_framesWritten; }

private:
    [[noreturn]] void Fail(const std::string& what) const;

    std::string m_path;
    COutputFile m_output;
    Y4mInfo m_info;
    uint64_t m_framesWritten = 0;
};

}  // namespace zorvik
