/*
 * Takes frames in through the base class, which applies the frame limit and passes each one to the
 * subclass's Write, and stores them in a raw file, a Y4M file or a video output device. The Y4M
 * and device outputs first turn a frame into planar 4:2:0 and learn the picture size from the
 * first usable frame. Targets opened in a constructor report failure by throwing, while write
 * errors are remembered in a flag and printed. Finish commits the two file recordings, so it has
 * to come after the last frame.
 */
#include "driver/daemon/recorders.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <stdexcept>

#include "frame/frame_format.h"
#include "frame/planar_picture.h"

namespace zorvik::velmora {

namespace {

// The frame as planar 4:2:0, converting layout 0; false for a length outside the table.
bool ToPlanar(const FrameBytes& frame, const FrameFormat** format, std::vector<uint8_t>* planar,
              const uint8_t** picture) {
    *format = FindFrameFormat(frame.Length());
    if (*format == nullptr) {
        return false;
    }
    *picture = AsPlanar420(frame.Data(), **format, *planar);
    return *picture != nullptr;
}

}  // namespace

void LimitedApplication::Deliver(const FrameBytes& frame, bool fromProgram) {
    if (IsFinished()) {
        return;
    }
    // Counted before Write, so a frame that Write skips or fails to store still uses up the limit:
    // with a limit of 3, one frame of unknown length leaves at most two pictures in the recording.
    ++m_count;
    Write(frame, fromProgram);
}

RawRecorder::RawRecorder(const std::string& path, uint64_t frameLimit)
    : LimitedApplication(frameLimit), m_path(path) {
    if (!m_output.Open(path, false)) {
        throw std::runtime_error(path + ": " + m_output.Error());
    }
}

void RawRecorder::Write(const FrameBytes& frame, bool) {
    // After the first short write nothing more is appended, since later payloads would follow a
    // truncated one and no longer line up. The flag also makes Finish discard the output instead
    // of committing it.
    if (!m_failed &&
        std::fwrite(frame.Data(), 1, frame.Length(), m_output.Stream()) != frame.Length()) {
        m_failed = true;
        std::cerr << "velmorad: writing " << m_path << " failed: " << std::strerror(errno) << "\n";
    }
}

void RawRecorder::Finish() {
    if (!m_output.IsOpen()) {
        return;
    }
    if (m_failed) {
        m_output.Discard();  // nothing half-written takes the name
        std::cerr << "velmorad: the recording " << m_path << " could not be completed\n";
    } else if (!m_output.Commit()) {
        std::cerr << "velmorad: the recording " << m_path
                  << " could not be completed: " << m_output.Error() << "\n";
    }
}

Y4mRecorder::Y4mRecorder(const std::string& path, double framesPerSecond, uint64_t frameLimit)
    : LimitedApplication(frameLimit), m_path(path), m_framesPerSecond(framesPerSecond) {}

void Y4mRecorder::Write(const FrameBytes& frame, bool) {
    const FrameFormat* format = nullptr;
    const uint8_t* picture = nullptr;
    if (m_failed || !ToPlanar(frame, &format, &m_planar, &picture)) {
        return;
    }
    try {
        // The writer needs the picture size, which is known only once a frame has come. If no
        // usable frame ever arrives, no writer exists and Finish has nothing to commit.
        if (!m_writer) {
            Y4mInfo info;
            info.width = format->width;
            info.height = format->height;
            // A whole rate is stored over 1, any other in thousandths, rounded: 30.0 becomes 30/1
            // and 12.5 becomes 12500/1000.
            const bool whole = m_framesPerSecond == static_cast<uint32_t>(m_framesPerSecond);
            info.rateDenominator = whole ? 1 : 1000;
            info.rateNumerator =
                static_cast<uint32_t>(m_framesPerSecond * info.rateDenominator + 0.5);
            info.colourSpace = "420jpeg";
            m_writer = std::make_unique<CY4mWriter>(m_path, info, false);
            m_length = frame.Length();
        }
        // The size was fixed when the writer was made, so a frame of another length is left out,
        // though it has been counted.
        if (frame.Length() == m_length) {
            m_writer->WriteFrame(picture);
        }
    } catch (const CY4mError& failure) {
        std::cerr << "velmorad: " << failure.what() << "; the recording stops\n";
        m_failed = true;  // a broken stream is not started again
        // Dropped without a Commit, and Finish then returns early. The flag above keeps the next
        // frame from making a new writer for the same path.
        m_writer.reset();
    }
}

void Y4mRecorder::Finish() {
    if (!m_writer) {
        return;
    }
    try {
        m_writer->Commit();
    } catch (const CY4mError& failure) {
        std::cerr << "velmorad: " << failure.what() << "\n";
    }
    m_writer.reset();
}

LoopbackOutput::LoopbackOutput(const std::string& device, uint64_t frameLimit)
    : LimitedApplication(frameLimit),
      m_device(device),
      m_fd(::open(device.c_str(), O_WRONLY | O_CLOEXEC)) {
    if (!m_fd.IsValid()) {
        throw std::runtime_error(device + ": " + std::strerror(errno));
    }
    v4l2_capability caps{};
    if (::ioctl(m_fd.Get(), VIDIOC_QUERYCAP, &caps) != 0) {
        throw std::runtime_error(device + " is not a video device");
    }
    // One physical device can have several nodes: capabilities covers them all, device_caps just
    // the opened one, so it is preferred when the driver fills it in.
    const uint32_t deviceCaps =
        (caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps : caps.capabilities;
    if ((deviceCaps & V4L2_CAP_VIDEO_OUTPUT) == 0) {
        throw std::runtime_error(device + " is not a video output (is it a v4l2loopback device?)");
    }
}

bool LoopbackOutput::Configure(uint32_t width, uint32_t height) {
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_OUTPUT;
    format.fmt.pix.width = width;
    format.fmt.pix.height = height;
    format.fmt.pix.pixelformat = V4L2_PIX_FMT_YUV420;
    format.fmt.pix.field = V4L2_FIELD_NONE;
    format.fmt.pix.bytesperline = width;
    // A full-size luma plane and two quarter-size chroma planes: 640x480 gives 307200 + 2 * 76800
    // = 460800 bytes.
    format.fmt.pix.sizeimage = width * height * 3 / 2;
    format.fmt.pix.colorspace = V4L2_COLORSPACE_SRGB;
    if (::ioctl(m_fd.Get(), VIDIOC_S_FMT, &format) != 0) {
        std::cerr << "velmorad: " << m_device
                  << ": setting the format failed: " << std::strerror(errno) << "\n";
        return false;
    }
    return true;
}

void LoopbackOutput::Write(const FrameBytes& frame, bool) {
    const FrameFormat* format = nullptr;
    const uint8_t* picture = nullptr;
    if (!ToPlanar(frame, &format, &m_planar, &picture)) {
        return;
    }
    const uint32_t planarLength = format->width * format->height * 3 / 2;
    // Compares planar lengths, not payload lengths, so both layouts of one size share a device
    // format. m_length starts at 0, which makes the first frame configure the device, and it stays
    // unchanged when Configure fails, so the next frame tries again.
    if (m_length != planarLength) {
        if (!Configure(format->width, format->height)) {
            return;
        }
        m_length = planarLength;
    }
    // EAGAIN means the device cannot take a frame just now: that frame is dropped without a
    // message.
    if (::write(m_fd.Get(), picture, planarLength) < 0 && errno != EAGAIN && !m_writeFailed) {
        m_writeFailed = true;  // said once; the next frames are tried all the same
        std::cerr << "velmorad: " << m_device << ": " << std::strerror(errno) << "\n";
    }
}

}  // namespace zorvik::velmora
