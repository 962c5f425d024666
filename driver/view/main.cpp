// velmora-view: a video application that shows what velmorad delivers to it. Each window is a
// process of its own; start several to see several applications served at once.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <iostream>

#include "driver/client/velmora_device.h"
#include "driver/view/frame_receiver.h"
#include "driver/view/view_window.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("velmora-view");
    qRegisterMetaType<QImage>();

    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Shows the frames that velmorad delivers to a video application.");
    parser.addHelpOption();
    const QCommandLineOption socket("socket", "The daemon's socket.", "path",
                                    QString::fromStdString(velmora::DevicePath()));
    const QCommandLineOption frames("frames", "Quit after N frames.", "N", "0");
    const QCommandLineOption png("png", "Save received frames as PNG files in this folder.",
                                 "folder");
    const QCommandLineOption pngEvery("png-every", "Save every K-th frame (default 1).", "K", "1");
    parser.addOptions({socket, frames, png, pngEvery});
    parser.process(app);

    velmora::ReceiverOptions options;
    options.socketPath = parser.value(socket).toStdString();
    bool good = true, goodEvery = true;
    options.frameLimit = parser.value(frames).toULongLong(&good);
    options.pngEvery = parser.value(pngEvery).toULongLong(&goodEvery);
    if (!good || !goodEvery || options.pngEvery == 0) {
        std::cerr << "velmora-view: --frames and --png-every take a positive number\n";
        return 2;
    }
    if (parser.isSet(png)) {
        options.pngFolder = parser.value(png);
        if (!QDir().mkpath(options.pngFolder)) {
            std::cerr << "velmora-view: cannot create " << options.pngFolder.toStdString() << "\n";
            return 1;
        }
    }

    velmora::ViewWindow window;
    velmora::FrameReceiver receiver(options);
    QObject::connect(&receiver, &velmora::FrameReceiver::frameArrived, &window,
                     [&](const QImage& image, quint64 count, bool fromProgram) {
                         window.ShowFrame(image, count, fromProgram);
                         receiver.FrameShown();
                     });
    QObject::connect(&receiver, &velmora::FrameReceiver::connectionChanged, &window,
                     &velmora::ViewWindow::SetConnected);
    QObject::connect(&receiver, &velmora::FrameReceiver::finished, &app, &QApplication::quit,
                     Qt::QueuedConnection);
    window.show();
    receiver.Start();
    const int code = app.exec();
    receiver.Stop();
    return code;
}
