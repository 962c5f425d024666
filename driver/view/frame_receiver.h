// velmora-view's connection to the daemon: a thread that asks for one frame after another as a
// video application, saves every n-th one as PNG when asked to, and hands the newest to the
// window (frames the window has not shown yet are replaced, never queued). It reconnects when
// the daemon goes away and comes back.
#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace velmora {

struct ReceiverOptions {
    std::string socketPath;
    uint64_t frameLimit = 0;  // stop after this many frames (0: never)
    QString pngFolder;        // empty: save nothing
    uint64_t pngEvery = 1;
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

    ReceiverOptions m_options;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_showing{false};
    std::thread m_thread;
};

}  // namespace velmora
