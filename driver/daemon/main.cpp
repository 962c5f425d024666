// velmorad: the video driver stand-in. It takes frames from one camera, offers every video
// application to the Zorvik programs over its socket, exchanges each accepted application's
// frames with that program's reader and delivers the returned pictures (or the camera frames
// unchanged) to the applications.
#include <signal.h>

#include <QCoreApplication>
#include <iostream>
#include <memory>
#include <stdexcept>

#include "driver/daemon/daemon_server.h"
#include "driver/daemon/image_source.h"
#include "driver/daemon/options.h"
#include "driver/daemon/pattern_source.h"
#include "driver/daemon/pipewire_camera.h"
#include "driver/daemon/recorders.h"
#include "driver/daemon/v4l2_source.h"
#include "driver/daemon/y4m_source.h"

namespace zorvik {

namespace {

using namespace velmora;

// The lookup's result is dereferenced without a null test, so the size and layout must name a row
// of the format table. ParseDaemonOptions refuses a --size that the table does not have.
const FrameFormat& RequestedFormat(const DaemonOptions& options) {
    return *FindFrameFormatBySize(options.width, options.height, options.layout);
}

std::unique_ptr<CameraSource> MakeCamera(const std::string& device, const DaemonOptions& options) {
    return std::make_unique<V4l2Source>(device, options.width, options.height, options.layout,
                                        options.framesPerSecond);
}

// Turns the source option into a camera by its prefix. Only the empty default falls back to the
// synthetic camera; a source that was asked for by name and fails throws, and main then reports it
// and returns 1.
std::unique_ptr<CameraSource> MakeSource(const DaemonOptions& options) {
    const std::string& source = options.source;
    if (source.empty()) {
        if (const auto device = V4l2Source::FindCamera()) {
            // A camera that is present but cannot be opened must not stop the daemon here, since
            // the user did not ask for it.
            try {
                return MakeCamera(*device, options);
            } catch (const std::exception& failure) {
                std::cerr << "velmorad: " << failure.what() << "; using the synthetic camera\n";
            }
        }
        return std::make_unique<PatternSource>(RequestedFormat(options));
    }
    if (source == "pattern") {
        return std::make_unique<PatternSource>(RequestedFormat(options));
    }
    if (source == "camera") {
        const auto device = V4l2Source::FindCamera();
        if (!device) {
            throw std::runtime_error("no camera found (/dev/video*)");
        }
        return MakeCamera(*device, options);
    }
    if (source.rfind("camera:", 0) == 0) {
        // Seven is the length of "camera:", so "camera:/dev/video2" yields "/dev/video2".
        return MakeCamera(source.substr(7), options);
    }
    if (source.rfind("y4m:", 0) == 0) {
        auto y4m = std::make_unique<Y4mSource>(source.substr(4), options.layout);
        // Without --size the width and height are just the defaults of 640x480, so a file of
        // another size is accepted and sets the frame size itself.
        if (options.sizeGiven &&
            (y4m->Format().width != options.width || y4m->Format().height != options.height)) {
            throw std::runtime_error(source.substr(4) +
                                     " has another size than --size (video files are not scaled)");
        }
        return y4m;
    }
    // Option parsing lets through no other form than "image:" at this point, so the six characters
    // are cut off without a test.
    return std::make_unique<ImageSource>(source.substr(6), RequestedFormat(options));
}

void AddApplications(const DaemonOptions& options, double framesPerSecond, Broker& broker) {
    const auto now = Clock::now();
    for (const std::string& record : options.records) {
        // Both prefixes, "raw:" and "y4m:", are four characters long, so one cut serves both.
        const std::string path = record.substr(4);
        if (record.rfind("raw:", 0) == 0) {
            broker.AddApplication(std::make_unique<RawRecorder>(path, options.frames), now);
        } else {
            broker.AddApplication(
                std::make_unique<Y4mRecorder>(path, framesPerSecond, options.frames), now);
        }
    }
    for (const std::string& device : options.loopbacks) {
        broker.AddApplication(std::make_unique<LoopbackOutput>(device, options.frames), now);
    }
}

}  // namespace

}  // namespace zorvik

int main(int argc, char** argv) {
    using namespace zorvik;
    std::string error;
    const auto options = ParseDaemonOptions(argc, argv, &error);
    if (!options) {
        std::cerr << "velmorad: " << error << "\n" << DaemonUsage();
        // Exit codes: 2 for a bad command line, 1 for a failure while starting or running, 0 after
        // --help, otherwise what the server's Run returns.
        return 2;
    }
    if (options->help) {
        std::cout << DaemonUsage();
        return 0;
    }
    // Picture plug-ins (for image: sources) are found through the application object.
    QCoreApplication qt(argc, argv);

    // The termination terminationSignals are taken by the event loop; no thread may receive them.
    sigset_t terminationSignals;
    sigemptyset(&terminationSignals);
    sigaddset(&terminationSignals, SIGTERM);
    sigaddset(&terminationSignals, SIGINT);
    // Threads inherit the mask of the thread that creates them, so this has to come before the
    // sources, the pump and whatever else may start threads.
    pthread_sigmask(SIG_BLOCK, &terminationSignals, nullptr);
    // A write to a socket or pipe whose reader has gone then fails with EPIPE instead of killing
    // the daemon.
    signal(SIGPIPE, SIG_IGN);

    try {
        std::unique_ptr<CameraSource> source = MakeSource(*options);
        // Taken now because the source is moved into the pump below and this pointer is null
        // afterwards.
        const std::string description = source->Describe();
        auto listener = PeerListener::Listen(options->socketPath, &error);
        if (!listener) {
            std::cerr << "velmorad: " << error << "\n";
            return 1;
        }
        // A rate given with --fps wins; 0 means none was given, and the source's own is used, for
        // example 30 for a still picture. The pump, the recorders and the PipeWire camera all get
        // this one value.
        const double rate =
            options->framesPerSecond > 0 ? options->framesPerSecond : source->FramesPerSecond();
        FramePump pump(std::move(source), rate);
        BrokerLimits limits;
        limits.waitTimeout = std::chrono::milliseconds(options->waitTimeoutMs);
        limits.frameTimeout = std::chrono::milliseconds(options->frameTimeoutMs);
        limits.cameraWaits = pump.Source().IsPacedByDaemon();
        DaemonServer server(std::move(listener), pump, limits, options->framesGiven);
        // The recorders and loopbacks join before the pump starts, so they are already registered
        // when the first frame is taken.
        AddApplications(*options, rate, server.GetBroker());
        // Declared outside the branch so that the camera lives through Run. As the last of these
        // locals it is destroyed first, before the server and the broker it was given.
        std::unique_ptr<PipeWireCamera> pipewire;
        if (options->pipewireName) {
            pipewire = std::make_unique<PipeWireCamera>(
                *options->pipewireName, pump.Source().Format(), rate, server.GetBroker());
            server.AddSource(*pipewire);
        }
        std::cerr << "velmorad: " << description << " at " << rate << " frames/s on "
                  << options->socketPath << "\n";
        // The pump starts only when all applications and sources are in place, and stops after Run
        // has returned its exit code.
        pump.Start();
        const int code = server.Run();
        pump.Stop();
        return code;
    } catch (const std::exception& failure) {
        std::cerr << "velmorad: " << failure.what() << "\n";
        return 1;
    }
}
