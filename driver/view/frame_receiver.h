// velmora-view's connection to the daemon: a thread that asks for one frame after another as a
// video application, records every frame it is given (Y4M) and saves every n-th one as PNG when
// asked to, and hands the newest to the window (a frame the window is still showing is not
// queued behind: the window skips to the newest). It reconnects when the daemon goes away and
// comes back.
#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "frame/y4m.h"

namespace zorvik::velmora {

struct ReceiverOptions {
    std::string socketPath;
    uint64_t frameLimit = 0;  // stop after this many frames (0: never)
    QString pngFolder;        // empty: save nothing
    uint64_t pngEvery = 1;
    std::string y4mPath;  // empty: record nothing; else every frame goes to this Y4M file
    double y4mRate = 30;
};

class FrameReceiver : public QObject {
    Q_OBJECT
public:
    explicit FrameReceiver(ReceiverOptions options);
    ~FrameReceiver() override;

    void Start();
    void Stop();

    // The window calls this once it has shown the last frame handed to it.
    void FrameShown() { m_showing.store(false, std::memory_order_relaxed); }

signals:
    void frameArrived(QImage image, quint64 count, bool fromProgram);
    void connectionChanged(bool connected);
    void finished();

private:
    void Run();
    bool SavePng(const QImage& image, uint64_t count) const;
    void Record(const uint8_t* payload, uint32_t length);
    void FinishRecording();

    ReceiverOptions m_options;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_showing{false};
    std::thread m_thread;
    std::unique_ptr<CY4mWriter> m_recording;  // used by the receiving thread only
    uint32_t m_recordedLength = 0;
    std::vector<uint8_t> m_planar;
};

}  // namespace zorvik::velmora
