#include "driver/daemon/v4l2_source.h"

#include <fcntl.h>
#include <libv4l2.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "driver/client/unique_fd.h"

namespace velmora {

namespace {

int Ioctl(int fd, unsigned long request, void* argument) {
    int result;
    do {
        result = v4l2_ioctl(fd, request, argument);
    } while (result < 0 && errno == EINTR);
    return result;
}

bool IsLoopback(const v4l2_capability& caps) {
    return std::strstr(reinterpret_cast<const char*>(caps.driver), "loopback") != nullptr ||
           std::strstr(reinterpret_cast<const char*>(caps.card), "loopback") != nullptr;
}

}  // namespace

std::optional<std::string> V4l2Source::FindCamera() {
    for (int n = 0; n < 64; ++n) {
        const std::string path = "/dev/video" + std::to_string(n);
        UniqueFd fd(::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
        if (!fd.IsValid()) {
            continue;
        }
        v4l2_capability caps{};
        if (::ioctl(fd.Get(), VIDIOC_QUERYCAP, &caps) != 0) {
            continue;
        }
        const uint32_t deviceCaps =
            (caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps : caps.capabilities;
        if ((deviceCaps & V4L2_CAP_VIDEO_CAPTURE) != 0 && !IsLoopback(caps)) {
            return path;
        }
    }
    return std::nullopt;
}

V4l2Source::V4l2Source(const std::string& device, uint32_t preferredWidth, uint32_t preferredHeight,
                       uint32_t layout, double framesPerSecond)
    : m_device(device) {
    m_fd = v4l2_open(device.c_str(), O_RDWR | O_CLOEXEC);
    if (m_fd < 0) {
        throw std::runtime_error(device + ": " + std::strerror(errno));
    }
    const uint32_t pixelFormat =
        layout == kLayoutPlanar420 ? V4L2_PIX_FMT_YUV420 : V4L2_PIX_FMT_BGR24;
    bool found = TrySize(preferredWidth, preferredHeight, pixelFormat);
    // Otherwise the first table row the camera gives exactly, largest first.
    const auto table = FrameFormatTable();
    for (size_t i = table.size(); !found && i-- > 0;) {
        if (table[i].layout == layout) {
            found = TrySize(table[i].width, table[i].height, pixelFormat);
        }
    }
    if (!found) {
        v4l2_close(m_fd);
        throw std::runtime_error(device + ": the camera offers none of the frame sizes");
    }
    v4l2_streamparm parm{};
    parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (framesPerSecond > 0) {
        parm.parm.capture.timeperframe =
            v4l2_fract{1000, static_cast<uint32_t>(framesPerSecond * 1000)};
        Ioctl(m_fd, VIDIOC_S_PARM, &parm);
    }
    if (Ioctl(m_fd, VIDIOC_G_PARM, &parm) == 0 && parm.parm.capture.timeperframe.numerator > 0) {
        m_framesPerSecond = static_cast<double>(parm.parm.capture.timeperframe.denominator) /
                            parm.parm.capture.timeperframe.numerator;
    }
    m_raw.resize(m_imageSize);
}

V4l2Source::~V4l2Source() {
    if (m_fd >= 0) {
        v4l2_close(m_fd);
    }
}

bool V4l2Source::TrySize(uint32_t width, uint32_t height, uint32_t pixelFormat) {
    const uint32_t layout =
        pixelFormat == V4L2_PIX_FMT_YUV420 ? kLayoutPlanar420 : kLayoutBgrBottomUp;
    const FrameFormat* row = FindFrameFormatBySize(width, height, layout);
    if (row == nullptr) {
        return false;
    }
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    format.fmt.pix.width = width;
    format.fmt.pix.height = height;
    format.fmt.pix.pixelformat = pixelFormat;
    format.fmt.pix.field = V4L2_FIELD_NONE;
    if (Ioctl(m_fd, VIDIOC_S_FMT, &format) != 0 || format.fmt.pix.width != width ||
        format.fmt.pix.height != height || format.fmt.pix.pixelformat != pixelFormat) {
        return false;
    }
    const uint32_t minimumLine = pixelFormat == V4L2_PIX_FMT_YUV420 ? width : width * 3;
    m_bytesPerLine = std::max(format.fmt.pix.bytesperline, minimumLine);
    m_imageSize = std::max<uint32_t>(format.fmt.pix.sizeimage, row->length);
    if (pixelFormat == V4L2_PIX_FMT_YUV420 && m_bytesPerLine != width) {
        return false;  // padded planes: not a layout 1 payload
    }
    m_format = *row;
    return true;
}

FrameBytes V4l2Source::NextFrame() {
    for (;;) {
        const ssize_t got = v4l2_read(m_fd, m_raw.data(), m_raw.size());
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (got < static_cast<ssize_t>(m_format.length)) {
            throw std::runtime_error(m_device + ": reading a frame failed: " +
                                     (got < 0 ? std::strerror(errno) : "short frame"));
        }
        break;
    }
    if (m_format.layout == kLayoutPlanar420) {
        return FrameBytes(std::vector<uint8_t>(m_raw.begin(), m_raw.begin() + m_format.length));
    }
    // libv4l2 gives rows top-down; layout 0 stores them bottom-up.
    std::vector<uint8_t> bgr(m_format.length);
    const size_t rowBytes = size_t{m_format.width} * 3;
    for (uint32_t y = 0; y < m_format.height; ++y) {
        std::memcpy(bgr.data() + (m_format.height - 1 - y) * rowBytes,
                    m_raw.data() + size_t{y} * m_bytesPerLine, rowBytes);
    }
    return FrameBytes(std::move(bgr));
}

std::string V4l2Source::Describe() const {
    return "camera " + m_device + " " + std::to_string(m_format.width) + "x" +
           std::to_string(m_format.height) + " layout " + std::to_string(m_format.layout);
}

}  // namespace velmora
