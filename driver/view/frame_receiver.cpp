/*
 * Runs the receiving thread, which talks to the daemon through a VelmoraDevice and turns each
 * reply into a picture. An outer loop opens the device and, after a failure, opens it again. An
 * inner loop asks for frames, and each one that decodes is counted, recorded, perhaps saved as PNG
 * and perhaps handed to the window. The signals are emitted on this thread, while Stop, called
 * from the owner's thread, only sets a flag and waits for the thread to end.
 */
#include "driver/view/frame_receiver.h"

#include <pthread.h>

#include <QDir>
#include <QSaveFile>
#include <chrono>
#include <cstring>
#include <iostream>
#include <vector>

#include "driver/client/velmora_device.h"
#include "driver/client/velmora_wire.h"
#include "driver/view/frame_image.h"
#include "frame/frame_format.h"
#include "frame/planar_picture.h"

namespace zorvik::velmora {

FrameReceiver::FrameReceiver(ReceiverOptions options) : m_options(std::move(options)) {}

FrameReceiver::~FrameReceiver() {
    // Destroying a std::thread that is still joinable ends the program, so the join has to happen
    // here if Stop was not called before.
    Stop();
}

void FrameReceiver::Start() {
    m_thread = std::thread([this] {
        // Linux allows 15 characters and a terminator for a thread name, and this one has exactly
        // 15.
        pthread_setname_np(pthread_self(), "velmora-receive");
        Run();
    });
}

void FrameReceiver::Stop() {
    // Run looks at the flag between requests and between sleeps, so the join may wait for one of
    // those to end. Nothing clears the flag again, so a later Start would return at once.
    m_stop.store(true, std::memory_order_relaxed);
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

bool FrameReceiver::SavePng(const QImage& image, uint64_t count) const {
    const QString path =
        QDir(m_options.pngFolder)
            .filePath(QStringLiteral("frame-%1.png").arg(count, 5, 10, QChar('0')));
    QSaveFile file(path);
    // QSaveFile writes under a temporary name until commit, so a failure at any step leaves no
    // half-written PNG under the final name.
    return file.open(QIODevice::WriteOnly) && image.save(&file, "PNG") && file.commit();
}

void FrameReceiver::Record(const uint8_t* payload, uint32_t length) {
    const FrameFormat* format = FindFrameFormat(length);
    // The first recorded frame fixes the length for the whole file; frames of another length are
    // left out.
    if (m_options.y4mPath.empty() || format == nullptr ||
        (m_recording && length != m_recordedLength)) {
        return;
    }
    try {
        if (!m_recording) {
            Y4mInfo info;
            info.width = format->width;
            info.height = format->height;
            info.rateNumerator = static_cast<uint32_t>(m_options.y4mRate);
            info.colourSpace = "420jpeg";
            m_recording = std::make_unique<CY4mWriter>(m_options.y4mPath, info);
            m_recordedLength = length;
        }
        m_recording->WriteFrame(AsPlanar420(payload, *format, m_planar));
    } catch (const CY4mError& failure) {
        std::cerr << "velmora-view: " << failure.what() << "\n";
        // An empty path switches recording off for the rest of the run, so a failure is reported
        // once and not for every frame.
        m_options.y4mPath.clear();
        m_recording.reset();
    }
}

void FrameReceiver::FinishRecording() {
    if (!m_recording) {
        return;
    }
    try {
        m_recording->Commit();
    } catch (const CY4mError& failure) {
        std::cerr << "velmora-view: " << failure.what() << "\n";
    }
    m_recording.reset();
}

void FrameReceiver::Run() {
    using namespace std::chrono_literals;
    const DeviceHeader request{sizeof(DeviceHeader), 0, 0, 0, 0, 0, 0, 0, 0};
    // There is room for a header only, so the first frame comes back as its header alone, and
    // payloadLength then sizes the buffer for the next request.
    std::vector<uint8_t> buffer(sizeof(DeviceHeader));
    uint64_t count = 0;
    while (!m_stop.load(std::memory_order_relaxed)) {
        VelmoraDevice device;
        if (!device.Open(m_options.socketPath)) {
            std::this_thread::sleep_for(500ms);
            continue;
        }
        emit connectionChanged(true);
        while (!m_stop.load(std::memory_order_relaxed)) {
            uint32_t returned = 0;
            const uint32_t error =
                device.Control(IOCTL_APP_RECEIVE_FRAME, BytesOf(request), buffer, &returned);
            // A timeout leaves the connection open and goes round again, which also checks the
            // stop flag.
            if (error == kErrorSemTimeout) {
                continue;
            }
            if (error != kErrorSuccess || returned < sizeof(DeviceHeader)) {
                break;
            }
            DeviceHeader header;
            std::memcpy(&header, buffer.data(), sizeof(header));
            if (returned == sizeof(DeviceHeader)) {
                buffer.resize(sizeof(DeviceHeader) + header.payloadLength);  // it did not fit
                continue;
            }
            const QImage image = FrameToImage(buffer.data() + sizeof(DeviceHeader),
                                              returned - static_cast<uint32_t>(sizeof(header)));
            if (image.isNull()) {
                continue;
            }
            ++count;
            Record(buffer.data() + sizeof(DeviceHeader),
                   returned - static_cast<uint32_t>(sizeof(header)));
            if (!m_options.pngFolder.isEmpty() && count % m_options.pngEvery == 0 &&
                !SavePng(image, count)) {
                std::cerr << "velmora-view: cannot save a frame in "
                          << m_options.pngFolder.toStdString() << "\n";
            }
            // While the window has not yet called FrameShown, the flag is still true and this
            // frame is not emitted, though it has been counted and recorded. The count in the
            // title can therefore jump.
            if (!m_showing.exchange(true, std::memory_order_relaxed)) {
                emit frameArrived(image, count, header.frameStatus == kFrameFromProgram);
            }
            if (m_options.frameLimit != 0 && count >= m_options.frameLimit) {
                FinishRecording();
                emit finished();
                return;
            }
        }
        emit connectionChanged(false);
        std::this_thread::sleep_for(500ms);
    }
    FinishRecording();
}

}  // namespace zorvik::velmora
