/*
 * Two sinks for produced frames stand behind one interface: one appends each payload's bytes
 * unchanged, the other turns a payload into a planar 4:2:0 picture and passes it to a Y4M writer.
 * The caller gets one from a factory function, writes the payloads in frame order and commits once
 * after the last. In the raw sink a failed open, write or commit becomes a CY4mError whose text
 * starts with the path.
 */
#include "tools/zorvik_render/frame_file_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/output_file.h"
#include "frame/frame_format.h"
#include "frame/planar_picture.h"

namespace zorvik {

namespace {

class CRawFrameWriter final : public IFrameFileWriter {
public:
    CRawFrameWriter(const std::string& path, uint32_t payloadLength)
        : m_path(path), m_length(payloadLength) {
        if (!m_output.Open(path)) {
            throw CY4mError(m_path + ": " + m_output.Error());
        }
    }
    void WritePayload(const uint8_t* payload) override {
        // The item size is 1, so fwrite returns a count of bytes, and a partial write shows as a
        // result below m_length.
        if (std::fwrite(payload, 1, m_length, m_output.Stream()) != m_length) {
            throw CY4mError(m_path + ": write error: " + std::strerror(errno));
        }
    }
    void Commit() override {
        if (!m_output.Commit()) {
            throw CY4mError(m_path + ": " + m_output.Error());
        }
    }

private:
    std::string m_path;
    uint32_t m_length;
    COutputFile m_output;
};

class CY4mFrameWriter final : public IFrameFileWriter {
public:
    CY4mFrameWriter(const std::string& path, const Y4mInfo& info, uint32_t layout)
        : m_writer(path, info), m_format{0, info.width, info.height, layout, 3} {}
    void WritePayload(const uint8_t* payload) override {
        m_writer.WriteFrame(AsPlanar420(payload, m_format, m_planar));
    }
    void Commit() override { m_writer.Commit(); }

private:
    CY4mWriter m_writer;
    FrameFormat m_format;  // the payloads' size and layout
    // Working storage lent to AsPlanar420; as a member, one buffer serves the whole run.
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

}  // namespace zorvik
