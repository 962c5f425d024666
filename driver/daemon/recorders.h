// Video applications inside the daemon that write what they are delivered: a raw recorder
// (every payload appended as it is), a Y4M recorder (every frame as a 4:2:0 picture) and a
// v4l2loopback output (every frame written to the virtual camera as planar 4:2:0). Each stops
// after `frameLimit` frames when that is not 0. A regular file appears under its name only when
// the recording is complete (temporary file, then rename); a device or a fifo is written
// directly, and "-" is the standard output (COutputFile).
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/output_file.h"
#include "driver/client/unique_fd.h"
#include "driver/daemon/application.h"
#include "frame/y4m.h"

namespace zorvik::velmora {

class LimitedApplication : public Application {
public:
    explicit LimitedApplication(uint64_t frameLimit) : m_limit(frameLimit) {}
    bool IsFinished() const override { return m_limit != 0 && m_count >= m_limit; }
    void Deliver(const FrameBytes& frame, bool fromProgram) final;

protected:
    virtual void Write(const FrameBytes& frame, bool fromProgram) = 0;

private:
    uint64_t m_limit;
    uint64_t m_count = 0;
};

class RawRecorder : public LimitedApplication {
public:
    // Throws std::runtime_error when the target cannot be opened.
    RawRecorder(const std::string& path, uint64_t frameLimit);
    void Finish() override;
    std::string Describe() const override { return "raw recorder " + m_path; }

private:
    void Write(const FrameBytes& frame, bool fromProgram) override;

    std::string m_path;
    COutputFile m_output;
    bool m_failed = false;
};

class Y4mRecorder : public LimitedApplication {
public:
    Y4mRecorder(const std::string& path, double framesPerSecond, uint64_t frameLimit);
    void Finish() override;
    std::string Describe() const override { return "Y4M recorder " + m_path; }

private:
    void Write(const FrameBytes& frame, bool fromProgram) override;

    std::string m_path;
    double m_framesPerSecond;
    std::unique_ptr<CY4mWriter> m_writer;
    uint32_t m_length = 0;
    std::vector<uint8_t> m_planar;
    bool m_failed = false;
};

class LoopbackOutput : public LimitedApplication {
public:
    // Throws std::runtime_error when the device cannot be opened as a video output.
    LoopbackOutput(const std::string& device, uint64_t frameLimit);
    std::string Describe() const override { return "loopback " + m_device; }

private:
    void Write(const FrameBytes& frame, bool fromProgram) override;
    bool Configure(uint32_t width, uint32_t height);

    std::string m_device;
    UniqueFd m_fd;
    uint32_t m_length = 0;
    std::vector<uint8_t> m_planar;
    bool m_writeFailed = false;
};

}  // namespace zorvik::velmora
