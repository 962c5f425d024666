/*
 * Reads and writes Y4M streams: one text header line, then for each frame a FRAME line followed by
 * the raw picture bytes. The reader parses the header in its constructor and remembers where the
 * frames begin, so that ReadFrame can run sequentially and Rewind can return there. The writer
 * checks its parameters, opens the output and writes the header on construction; WriteFrame then
 * appends and Commit finishes the file. Errors in both classes leave through Fail, which throws
 * CY4mError with the path in front.
 */
#include "frame/y4m.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>
#include <vector>

namespace zorvik {

namespace {
constexpr std::string_view kStreamMagic = "YUV4MPEG2";
constexpr std::string_view kFrameMagic = "FRAME";
constexpr size_t kMaxLineLength = 4096;

// The whole text has to be digits: "640x" fails because parsing stops before the end, and
// 4294967296 fails as out of range for 32 bits.
bool ParseUnsigned(std::string_view text, uint32_t& value) {
    if (text.empty()) {
        return false;
    }
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

bool IsSupportedColourSpace(std::string_view c) {
    return c == "420" || c == "420jpeg" || c == "420mpeg2" || c == "420paldv";
}

std::string Describe(std::string_view token) {
    std::string text(token.substr(0, 40));
    if (token.size() > 40) {
        text += "...";
    }
    return "'" + text + "'";
}
}  // namespace

size_t Y4mInfo::FrameBytes() const {
    // Widening before the multiplication keeps the product out of 32-bit arithmetic. Odd sizes
    // round chroma up: 5x3 takes 15 + 2 * 3 * 2 = 27 bytes.
    return static_cast<size_t>(width) * height +
           2 * static_cast<size_t>(ChromaWidth()) * ChromaHeight();
}

uint64_t Y4mInfo::FrameStartMs(uint64_t index) const {
    // Dividing last keeps rounding errors from adding up over the frames: at 30000:1001, frame 30
    // starts at 30 * 1000 * 1001 / 30000 = 1001 ms. The numerator must not be zero, which both the
    // reader and the writer enforce.
    return index * 1000 * rateDenominator / rateNumerator;
}

CY4mReader::CY4mReader(const std::string& path) : m_path(path) {
    m_file.reset(std::fopen(path.c_str(), "rb"));
    if (!m_file) {
        Fail(std::string("cannot open: ") + std::strerror(errno));
    }
    ReadStreamHeader();
    m_firstFrameOffset = std::ftell(m_file.get());
}

void CY4mReader::Fail(const std::string& what) const {
    throw CY4mError(m_path + ": " + what);
}

// Returns the line without its newline. With a null atEnd, reaching the end of the file is an
// error; otherwise an end before the first byte sets *atEnd, while an end in mid-line still
// throws. The flag is never cleared here, so the caller has to start it at false.
std::string CY4mReader::ReadLine(const char* what, bool* atEnd) {
    std::string line;
    for (;;) {
        const int c = std::getc(m_file.get());
        if (c == EOF) {
            // getc returns EOF for a read error as well, so the error has to be ruled out before
            // this counts as the end.
            if (std::ferror(m_file.get())) {
                Fail(std::string("read error in the ") + what + ": " + std::strerror(errno));
            }
            if (line.empty() && atEnd) {
                *atEnd = true;
                return line;
            }
            Fail(std::string("the file ends inside the ") + what);
        }
        if (c == '\n') {
            return line;
        }
        // Stops a binary file without newlines from being read into memory whole; a line of
        // exactly 4096 bytes still passes.
        if (line.size() >= kMaxLineLength) {
            Fail(std::string("the ") + what + " is longer than " + std::to_string(kMaxLineLength) +
                 " bytes (not a Y4M file?)");
        }
        line.push_back(static_cast<char>(c));
    }
}

void CY4mReader::ReadStreamHeader() {
    const std::string line = ReadLine("stream header", nullptr);
    std::string_view rest(line);
    // The magic must be followed by a blank or the end of the line, so a longer word that merely
    // begins with it is refused.
    if (rest.substr(0, kStreamMagic.size()) != kStreamMagic ||
        (rest.size() > kStreamMagic.size() && rest[kStreamMagic.size()] != ' ')) {
        Fail("not a Y4M file (it does not start with \"YUV4MPEG2 \")");
    }
    rest.remove_prefix(kStreamMagic.size());
    bool haveWidth = false, haveHeight = false;
    // At the top of each pass rest is empty or begins with a blank. From " W640 H480" the first
    // pass takes "W640" and leaves " H480". A repeated tag overrides the earlier one.
    while (!rest.empty()) {
        rest.remove_prefix(1);  // the blank before each parameter
        const size_t blank = rest.find(' ');
        const std::string_view token = rest.substr(0, blank);
        rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank);
        // Two blanks in a row or a trailing blank give an empty token, which has no tag letter to
        // look at.
        if (token.empty()) {
            continue;
        }
        const std::string_view value = token.substr(1);
        switch (token[0]) {
            case 'W':
                if (!ParseUnsigned(value, m_info.width) || m_info.width == 0 ||
                    m_info.width > kY4mMaxDimension) {
                    Fail("bad width " + Describe(token));
                }
                haveWidth = true;
                break;
            case 'H':
                if (!ParseUnsigned(value, m_info.height) || m_info.height == 0 ||
                    m_info.height > kY4mMaxDimension) {
                    Fail("bad height " + Describe(token));
                }
                haveHeight = true;
                break;
            case 'F': {
                const size_t colon = value.find(':');
                if (colon == std::string_view::npos ||
                    !ParseUnsigned(value.substr(0, colon), m_info.rateNumerator) ||
                    !ParseUnsigned(value.substr(colon + 1), m_info.rateDenominator) ||
                    m_info.rateNumerator == 0 || m_info.rateDenominator == 0) {
                    Fail("bad frame rate " + Describe(token) + " (expected F<num>:<den>)");
                }
                break;
            }
            case 'C':
                if (!IsSupportedColourSpace(value)) {
                    Fail("unsupported colour space " + Describe(token) +
                         " (only 8-bit 4:2:0: C420, C420jpeg, C420mpeg2, C420paldv)");
                }
                m_info.colourSpace = std::string(value);
                break;
            case 'I':
                m_info.interlacing = std::string(value);
                break;
            case 'A':
                m_info.aspect = std::string(value);
                break;
            default:  // X (extensions) and unknown tags: no effect on the pictures
                break;
        }
    }
    // Only the size is mandatory; without an F tag the rate stays at the default of 25:1.
    if (!haveWidth || !haveHeight) {
        Fail("the stream header has no W or no H parameter");
    }
}

bool CY4mReader::ReadFrame(uint8_t* picture) {
    bool atEnd = false;
    const std::string line = ReadLine("FRAME line", &atEnd);
    if (atEnd) {
        return false;
    }
    const std::string_view view(line);
    // Parameters after "FRAME " are accepted and ignored.
    if (view.substr(0, kFrameMagic.size()) != kFrameMagic ||
        (view.size() > kFrameMagic.size() && view[kFrameMagic.size()] != ' ')) {
        Fail("frame " + std::to_string(m_framesRead) + " does not start with a FRAME line (found " +
             Describe(view) + ")");
    }
    const size_t bytes = m_info.FrameBytes();
    const size_t got = std::fread(picture, 1, bytes, m_file.get());
    // A short read throws, but the caller's buffer may already hold part of the picture, and the
    // frame is not counted.
    if (got != bytes) {
        Fail("frame " + std::to_string(m_framesRead) + " is truncated (" + std::to_string(got) +
             " of " + std::to_string(bytes) + " bytes)");
    }
    ++m_framesRead;
    return true;
}

void CY4mReader::Rewind() {
    // A successful fseek also clears the end-of-file state, so reading can go on after ReadFrame
    // has returned false.
    if (std::fseek(m_file.get(), m_firstFrameOffset, SEEK_SET) != 0) {
        Fail(std::string("cannot go back to the first frame: ") + std::strerror(errno));
    }
    m_framesRead = 0;
}

CY4mWriter::CY4mWriter(const std::string& path, const Y4mInfo& info, bool waitForReader)
    : m_path(path), m_info(info) {
    // The checks come before Open, so refused parameters leave the target untouched.
    if (info.width == 0 || info.height == 0 || info.width > kY4mMaxDimension ||
        info.height > kY4mMaxDimension) {
        Fail("cannot write a picture size of " + std::to_string(info.width) + "x" +
             std::to_string(info.height));
    }
    if (info.rateNumerator == 0 || info.rateDenominator == 0) {
        Fail("cannot write a frame rate with a zero term");
    }
    if (!info.colourSpace.empty() && !IsSupportedColourSpace(info.colourSpace)) {
        Fail("cannot write colour space C" + info.colourSpace);
    }
    if (!m_output.Open(path, waitForReader)) {
        Fail(m_output.Error());
    }
    // The size and rate are always written, for example "YUV4MPEG2 W640 H480 F25:1"; the optional
    // tags follow only when set.
    std::string header = "YUV4MPEG2 W" + std::to_string(info.width) + " H" +
                         std::to_string(info.height) + " F" + std::to_string(info.rateNumerator) +
                         ":" + std::to_string(info.rateDenominator);
    if (!info.interlacing.empty()) {
        header += " I" + info.interlacing;
    }
    if (!info.aspect.empty()) {
        header += " A" + info.aspect;
    }
    if (!info.colourSpace.empty()) {
        header += " C" + info.colourSpace;
    }
    header += "\n";
    // The stream may buffer, so a full disk can show up in a later write or only in Commit.
    if (std::fwrite(header.data(), 1, header.size(), m_output.Stream()) != header.size()) {
        Fail(std::string("write error: ") + std::strerror(errno));
    }
}

void CY4mWriter::Fail(const std::string& what) const {
    throw CY4mError(m_path + ": " + what);
}

void CY4mWriter::WriteFrame(const uint8_t* picture) {
    if (!m_output.IsOpen()) {
        Fail("write after Commit()");
    }
    const size_t bytes = m_info.FrameBytes();
    if (std::fwrite("FRAME\n", 1, 6, m_output.Stream()) != 6 ||
        std::fwrite(picture, 1, bytes, m_output.Stream()) != bytes) {
        Fail(std::string("write error: ") + std::strerror(errno));
    }
    // Counted only once both the FRAME line and the full picture have been accepted by the stream.
    ++m_framesWritten;
}

void CY4mWriter::Commit() {
    if (!m_output.IsOpen()) {
        Fail("Commit() called twice");
    }
    // Failure here has to reach the caller, since until this succeeds a regular file does not
    // exist under its final name.
    if (!m_output.Commit()) {
        Fail(m_output.Error());
    }
}

}  // namespace zorvik
