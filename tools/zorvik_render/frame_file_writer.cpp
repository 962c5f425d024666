#include "tools/zorvik_render/frame_file_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "zorvik/pipeline/frame_format.h"
#include "zorvik/pipeline/layout_convert.h"

namespace {

class CRawFrameWriter final : public IFrameFileWriter {
public:
    CRawFrameWriter(const std::string& path, uint32_t payloadLength)
        : m_path(path), m_tempPath(path + ".tmp-XXXXXX"), m_length(payloadLength) {
        const int fd = ::mkstemp(m_tempPath.data());
        if (fd < 0) {
            Fail("cannot create a temporary file beside it");
        }
        ::fchmod(fd, 0644);
        m_file = ::fdopen(fd, "wb");
        if (!m_file) {
            ::close(fd);
            ::unlink(m_tempPath.c_str());
            Fail("cannot open the temporary file");
        }
    }
    ~CRawFrameWriter() override {
        if (m_file) {
            std::fclose(m_file);
            ::unlink(m_tempPath.c_str());
        }
    }
    void WritePayload(const uint8_t* payload) override {
        if (std::fwrite(payload, 1, m_length, m_file) != m_length) {
            Fail("write error");
        }
    }
    void Commit() override {
        std::FILE* file = std::exchange(m_file, nullptr);
        const bool written = std::fflush(file) == 0 && ::fsync(::fileno(file)) == 0;
        const int error = errno;
        if (std::fclose(file) != 0 || !written) {
            ::unlink(m_tempPath.c_str());
            errno = written ? errno : error;
            Fail("write error");
        }
        if (std::rename(m_tempPath.c_str(), m_path.c_str()) != 0) {
            const int renameError = errno;
            ::unlink(m_tempPath.c_str());
            errno = renameError;
            Fail("cannot rename the temporary file");
        }
    }

private:
    [[noreturn]] void Fail(const char* what) const {
        throw CY4mError(m_path + ": " + what + ": " + std::strerror(errno));
    }

    std::string m_path;
    std::string m_tempPath;
    uint32_t m_length;
    std::FILE* m_file = nullptr;
};

class CY4mFrameWriter final : public IFrameFileWriter {
public:
    CY4mFrameWriter(const std::string& path, const Y4mInfo& info, uint32_t layout)
        : m_writer(path, info), m_layout(layout), m_width(info.width), m_height(info.height) {
        if (layout == kLayoutBgrBottomUp) {
            m_planar.resize(info.FrameBytes());
        }
    }
    void WritePayload(const uint8_t* payload) override {
        if (m_layout == kLayoutBgrBottomUp) {
            BgrBottomUpToPlanar420(payload, m_width, m_height, m_planar.data());
            m_writer.WriteFrame(m_planar.data());
        } else {
            m_writer.WriteFrame(payload);
        }
    }
    void Commit() override { m_writer.Commit(); }

private:
    CY4mWriter m_writer;
    uint32_t m_layout, m_width, m_height;
    std::vector<uint8_t> m_planar;
};

}  // namespace

std::unique_ptr<IFrameFileWriter> MakeRawFrameWriter(const std::string& path,
                                                     uint32_t payloadLength) {
    return std::make_unique<CRawFrameWriter>(path, payloadLength);
}

std::unique_ptr<IFrameFileWriter> MakeY4mFrameWriter(const std::string& path, const Y4mInfo& info,
                                                     uint32_t layout) {
    return std::make_unique<CY4mFrameWriter>(path, info, layout);
}
