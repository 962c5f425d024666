/*
 * Opens a camera through libv4l2, settles on a frame size and returns its pictures one at a time,
 * converted to BGR when the requested layout needs it. The constructor does all the negotiation:
 * TrySize fixes the size and the buffer lengths, then the frame rate is requested and read back.
 * NextFrame relies on those lengths and on the read buffer sized from them. FindCamera is
 * independent of this and just probes device nodes for a path.
 */
#include "driver/daemon/v4l2_source.h"

#include <fcntl.h>
#include <libv4l2.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "driver/client/unique_fd.h"
#include "frame/layout_convert.h"

namespace zorvik::velmora {

namespace {

// Repeats a call that a signal interrupted; any other failure is returned with errno still set for
// the caller.
int Ioctl(int fd, unsigned long request, void* argument) {
    int result;
    do {
        result = v4l2_ioctl(fd, request, argument);
    } while (result < 0 && errno == EINTR);
    return result;
}

// Either name is enough, so that a virtual camera is not picked as a real one. The match is
// case-sensitive.
bool IsLoopback(const v4l2_capability& caps) {
    return std::strstr(reinterpret_cast<const char*>(caps.driver), "loopback") != nullptr ||
           std::strstr(reinterpret_cast<const char*>(caps.card), "loopback") != nullptr;
}

}  // namespace

std::optional<std::string> V4l2Source::FindCamera() {
    // Numbers can have gaps, so a node that is missing or cannot be opened is skipped rather than
    // ending the search. The lowest suitable number wins.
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
    m_fd = v4l2_open(device.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) {
        throw std::runtime_error(device + ": " + std::strerror(errno));
    }
    // libv4l2 converts whatever the camera gives to planar 4:2:0; layout 0 is made from that
    // with the pipeline's integer conversion, as for every 4:2:0 source.
    m_layout = layout;
    // TrySize looks up the row for m_layout, so that field has to be set before this call.
    bool found = TrySize(preferredWidth, preferredHeight);
    // Otherwise the first table row the camera gives exactly, largest first.
    const auto table = FrameFormatTable();
    // The index is tested and decremented in one step because it is unsigned: a table of 4 rows
    // visits 3, 2, 1, 0 and stops. Only planar rows are tried, since TrySize finds the row of the
    // requested layout itself.
    for (size_t i = table.size(); !found && i-- > 0;) {
        if (table[i].layout == kLayoutPlanar420) {
            found = TrySize(table[i].width, table[i].height);
        }
    }
    if (!found) {
        // A constructor that throws does not run the destructor, so the descriptor is closed here.
        v4l2_close(m_fd);
        throw std::runtime_error(device + ": the camera offers none of the frame sizes");
    }
    v4l2_streamparm parm{};
    parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (framesPerSecond > 0) {
        // V4L2 takes the time per frame, the inverse of the rate: 12.5 frames per second is sent
        // as 1000/12500 of a second. The driver may refuse or adjust it, so the result is ignored
        // and the rate in force is read back below; if that fails, the default of 30 stays.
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

// The size must be in the table twice over: as planar, which the camera is asked for, and in the
// requested layout, which NextFrame returns. The members are changed only on success, so a failed
// attempt leaves nothing behind for the next one.
bool V4l2Source::TrySize(uint32_t width, uint32_t height) {
    const FrameFormat* planar = FindFrameFormatBySize(width, height, kLayoutPlanar420);
    const FrameFormat* row = FindFrameFormatBySize(width, height, m_layout);
    if (planar == nullptr || row == nullptr) {
        return false;
    }
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    format.fmt.pix.width = width;
    format.fmt.pix.height = height;
    format.fmt.pix.pixelformat = V4L2_PIX_FMT_YUV420;
    format.fmt.pix.field = V4L2_FIELD_NONE;
    // A driver may change the requested values and still report success, so each one is compared
    // with what came back.
    if (Ioctl(m_fd, VIDIOC_S_FMT, &format) != 0 || format.fmt.pix.width != width ||
        format.fmt.pix.height != height || format.fmt.pix.pixelformat != V4L2_PIX_FMT_YUV420 ||
        (format.fmt.pix.bytesperline != 0 && format.fmt.pix.bytesperline != width)) {
        return false;  // another size, or padded planes that are no layout 1 payload
    }
    m_planarLength = planar->length;
    // The larger of the two, so that the buffer holds the driver's whole image and never less than
    // the planar picture NextFrame takes from it.
    m_imageSize = std::max<uint32_t>(format.fmt.pix.sizeimage, planar->length);
    m_format = *row;
    return true;
}

FrameBytes V4l2Source::NextFrame() {
    // Waits a little at a time, so that the pump can stop even when the camera has stalled.
    // (The first read starts the stream, so it is tried even when the poll has seen nothing.)
    pollfd waiting{m_fd, POLLIN, 0};
    ::poll(&waiting, 1, 200);
    const ssize_t got = v4l2_read(m_fd, m_raw.data(), m_raw.size());
    // An empty frame tells the caller that nothing has arrived yet and that it should ask again;
    // real errors throw.
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
        return FrameBytes();
    }
    // Covers a failed read (-1) as well as one that returned too few bytes; the cast keeps the
    // comparison signed. Bytes beyond the planar length are ignored.
    if (got < static_cast<ssize_t>(m_planarLength)) {
        throw std::runtime_error(m_device + ": reading a frame failed: " +
                                 (got < 0 ? std::strerror(errno) : "short frame"));
    }
    if (m_format.layout == kLayoutPlanar420) {
        return FrameBytes(std::vector<uint8_t>(m_raw.begin(), m_raw.begin() + m_planarLength));
    }
    std::vector<uint8_t> bgr(m_format.length);
    Planar420ToBgrBottomUp(m_raw.data(), m_planarLength, m_format.width, m_format.height,
                           bgr.data());
    return FrameBytes(std::move(bgr));
}

std::string V4l2Source::Describe() const {
    return "camera " + m_device + " " + std::to_string(m_format.width) + "x" +
           std::to_string(m_format.height) + " layout " + std::to_string(m_format.layout);
}

}  // namespace zorvik::velmora
