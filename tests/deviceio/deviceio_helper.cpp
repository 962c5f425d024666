// The processes of the device I/O tests, each a program of its own:
//   deviceio_helper app FILE [--other-session]
//       a video application: takes frames from velmorad and appends one line per frame to FILE
//       ("frameStatus payloadLength"); ends when the daemon goes. With --other-session it first
//       records a login session of its own (exit code 77 when it cannot).
//   deviceio_helper program
//       the device I/O of the program with inverse on, until SIGTERM (then StopDeviceIO).
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "driver/client/velmora_device.h"
#include "driver/client/velmora_wire.h"
#include "zorvik/pipeline/device/device_io.h"

namespace zorvik {

namespace {

constexpr int kCannotChangeSession = 77;

bool RecordOwnLoginSession() {
    const int fd = open("/proc/self/loginuid", O_WRONLY);
    if (fd < 0) {
        return false;
    }
    const bool written = write(fd, "4242", 4) == 4;
    close(fd);
    return written;
}

int RunApplication(const char* file, bool otherSession) {
    if (otherSession && !RecordOwnLoginSession()) {
        return kCannotChangeSession;
    }
    velmora::VelmoraDevice device;
    if (!device.Open()) {
        return 1;
    }
    FILE* out = std::fopen(file, "a");
    if (!out) {
        return 1;
    }
    std::vector<uint8_t> buffer(sizeof(velmora::DeviceHeader));
    velmora::DeviceHeader request{};
    request.headerSize = sizeof request;
    for (;;) {
        uint32_t bytes = 0;
        const uint32_t error = device.Control(velmora::IOCTL_APP_RECEIVE_FRAME,
                                              velmora::BytesOf(request), buffer, &bytes);
        if (error == velmora::kErrorSemTimeout) {
            continue;
        }
        if (error != velmora::kErrorSuccess || bytes < sizeof request) {
            std::fclose(out);
            return error == velmora::kErrorSuccess ? 1 : 0;
        }
        velmora::DeviceHeader reply;
        std::memcpy(&reply, buffer.data(), sizeof reply);
        if (bytes == sizeof reply && reply.payloadLength) {
            buffer.resize(sizeof reply + reply.payloadLength);
            continue;
        }
        std::fprintf(out, "%u %u\n", reply.frameStatus, reply.payloadLength);
        std::fflush(out);
    }
}

int RunProgram() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    StartDeviceIO(nullptr, NoFrameEngine());
    SetInverse(true);
    int received = 0;
    sigwait(&signals, &received);
    StopDeviceIO();
    return 0;
}

}  // namespace

}  // namespace zorvik

int main(int argc, char** argv) {
    using namespace zorvik;
    if (argc >= 3 && std::strcmp(argv[1], "app") == 0) {
        return RunApplication(argv[2], argc >= 4 && std::strcmp(argv[3], "--other-session") == 0);
    }
    if (argc == 2 && std::strcmp(argv[1], "program") == 0) {
        return RunProgram();
    }
    std::fprintf(stderr, "usage: deviceio_helper app FILE [--other-session] | program\n");
    return 2;
}
