// velmora-view: a video application that shows what velmorad delivers to it. Each window is a
// process of its own; start several to see several applications served at once.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QSocketNotifier>
#include <iostream>
#include <memory>
#include <string_view>

#include "driver/client/velmora_device.h"
#include "driver/view/frame_receiver.h"
#include "driver/view/view_window.h"

namespace zorvik {

namespace {

// SIGTERM and SIGINT end the event loop (through a pipe), so that a recording is completed.
int g_quitPipe[2] = {-1, -1};

void RequestQuit(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(g_quitPipe[1], &byte, 1);
}

void QuitOnTermination(QCoreApplication& app) {
    if (::pipe2(g_quitPipe, O_CLOEXEC) != 0) {
        return;
    }
    auto* notifier = new QSocketNotifier(g_quitPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    struct sigaction action {};
    action.sa_handler = RequestQuit;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

// Whether the command line asks for the help, which needs no display.
bool AsksForHelp(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (word == "--") {
            return false;
        }
        if (word == "-h" || word == "--help" || word == "-?" || word == "--help-all") {
            return true;
        }
    }
    return false;
}

}  // namespace

}  // namespace zorvik

int main(int argc, char** argv) {
    using namespace zorvik;
    // The help is printed by an application object without a window system, so that it works
    // on a terminal without a display; the parser ends the program after printing it.
    std::unique_ptr<QCoreApplication> app = AsksForHelp(argc, argv)
                                                ? std::make_unique<QCoreApplication>(argc, argv)
                                                : std::make_unique<QApplication>(argc, argv);
    QCoreApplication::setApplicationName("velmora-view");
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
    const QCommandLineOption y4m(
        "y4m", "Record every received frame to this Y4M file (- for the standard output).", "file");
    parser.addOptions({socket, frames, png, pngEvery, y4m});
    parser.process(*app);

    velmora::ReceiverOptions options;
    options.socketPath = parser.value(socket).toStdString();
    bool good = true, goodEvery = true;
    options.frameLimit = parser.value(frames).toULongLong(&good);
    options.pngEvery = parser.value(pngEvery).toULongLong(&goodEvery);
    if (!good || !goodEvery || options.pngEvery == 0) {
        std::cerr << "velmora-view: --frames and --png-every take a positive number\n";
        return 2;
    }
    options.y4mPath = parser.value(y4m).toStdString();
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
    QObject::connect(&receiver, &velmora::FrameReceiver::finished, app.get(),
                     &QCoreApplication::quit, Qt::QueuedConnection);
    QuitOnTermination(*app);
    window.show();
    receiver.Start();
    const int code = app->exec();
    receiver.Stop();
    return code;
}
