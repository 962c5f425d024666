/*
 * Reads the command line in one pass from left to right into a DaemonOptions that starts with the
 * defaults. Flags that take no separate value are dealt with first; every other option consumes
 * the next argument, converts it and records in one flag whether it was acceptable. The first bad
 * argument ends the parse with a message and no options. A repeated option overrides the earlier
 * one, except --record and --loopback, which add to their lists.
 */
#include "driver/daemon/options.h"

#include <charconv>
#include <cstring>

#include "driver/client/velmora_device.h"
#include "frame/frame_format.h"

namespace zorvik::velmora {

namespace {

// Accepts the text only if the whole of it is a number that fits T. "12x" fails because parsing
// stops before the end, "-5" fails for an unsigned T, and a number too large for T comes back as
// an error code.
template <typename T>
bool ParseNumber(const std::string& text, T* value) {
    const char* end = text.data() + text.size();
    auto [stop, fault] = std::from_chars(text.data(), end, *value);
    return fault == std::errc() && stop == end && !text.empty();
}

bool HasPrefix(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// A prefix with nothing behind it is refused, so MakeSource always has a name left after cutting
// it off. An empty value fails too, which leaves an empty source to mean that --source was not
// given.
bool ValidSource(const std::string& source) {
    return source == "camera" || source == "pattern" ||
           (HasPrefix(source, "camera:") && source.size() > 7) ||
           (HasPrefix(source, "y4m:") && source.size() > 4) ||
           (HasPrefix(source, "image:") && source.size() > 6);
}

}  // namespace

// The defaults named in this text are held separately in DaemonOptions and have to be changed
// along with it.
const char* DaemonUsage() {
    return "usage: velmorad [options]\n"
           "  --source camera[:/dev/videoN] | pattern | y4m:FILE | image:FILE\n"
           "                      the camera (default: a real camera if there is one, else the\n"
           "                      built-in synthetic camera)\n"
           "  --layout 0|1        0: 24-bit BGR bottom-up (default), 1: planar 4:2:0\n"
           "  --size WxH          frame size, a row of the frame format table (default 640x480)\n"
           "  --fps N             frames per second (default: the source's own)\n"
           "  --record raw:FILE | y4m:FILE\n"
           "                      an application that records what it is delivered (repeatable);\n"
           "                      FILE - is the standard output, a device or a fifo is written\n"
           "                      as it is, a file is replaced only once the recording is done\n"
           "  --loopback /dev/videoN\n"
           "                      an application that feeds a v4l2loopback device (repeatable)\n"
           "  --pipewire[=NAME]   publish the camera as a PipeWire video source node called NAME\n"
           "                      (default \"Zorvik camera\"); every consumer of it is a video\n"
           "                      application\n"
           "  --frames N          recorders and loopbacks stop after N frames; the daemon exits\n"
           "                      once its last application has gone\n"
           "  --socket PATH       the device socket (default $VELMORAD_SOCKET or\n"
           "                      $XDG_RUNTIME_DIR/velmorad)\n"
           "  --wait-timeout MS   time limit of a wait request (default 3000)\n"
           "  --frame-timeout MS  longest wait for a program's picture (default 500)\n"
           "\n"
           "Picking the PipeWire camera (--pipewire; the newest \"Zorvik camera (N)\" is the\n"
           "free one, each program gets one of its own):\n"
           "  Firefox    about:config: media.webrtc.camera.allow-pipewire = true (116 and\n"
           "             later), then choose \"Zorvik camera\" when a page asks for the camera\n"
           "  Chromium   chrome://flags/#enable-webrtc-pipewire-camera: Enabled, restart, then\n"
           "             choose \"Zorvik camera\" in the site's camera settings\n"
           "  OBS        add a \"Video Capture Device (PipeWire)\" source (OBS 30 and later)\n"
           "             and pick \"Zorvik camera\"\n"
           "  GStreamer  gst-launch-1.0 pipewiresrc target-object=\"Zorvik camera\" !\n"
           "             videoconvert ! autovideosink (by name pipelines share the first node;\n"
           "             target-object=SERIAL, the free node's object.serial, gives one its own)\n"
           "Browsers that go through the camera portal: xdg-desktop-portal 1.16 counts the\n"
           "cameras (IsCameraPresent) only when it starts; start velmorad first, or restart the\n"
           "portal (systemctl --user restart xdg-desktop-portal).\n";
}

std::optional<DaemonOptions> ParseDaemonOptions(int argc, char** argv, std::string* error) {
    DaemonOptions options;
    // Set before the loop so that --socket can replace it.
    options.socketPath = DevicePath();
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--help" || name == "-h") {
            // Parsing goes on after --help, so a bad argument further on still ends in an error
            // instead of the help text.
            options.help = true;
            continue;
        }
        // Handled before a value is fetched, so a bare --pipewire does not swallow the next
        // argument. "--pipewire=" has 11 characters: "--pipewire=Desk" gives "Desk", while
        // "--pipewire" and "--pipewire=" give the default name.
        if (name == "--pipewire" || HasPrefix(name, "--pipewire=")) {
            options.pipewireName = name.size() > 11 ? name.substr(11) : kDefaultPipeWireName;
            continue;
        }
        // This comes before the name is looked up, so a last argument "--foo" is reported as
        // needing a value and "foo" as unknown.
        if (i + 1 >= argc) {
            *error =
                name.rfind("--", 0) == 0 ? name + " needs a value" : "unknown argument " + name;
            return std::nullopt;
        }
        // The next argument is the value whatever it looks like: "--size --fps" is reported as a
        // bad size.
        const std::string value = argv[++i];
        bool good = true;
        if (name == "--source") {
            good = ValidSource(value);
            options.source = value;
        } else if (name == "--layout") {
            good = (value == "0" || value == "1");
            options.layout = value == "1" ? 1 : 0;
        } else if (name == "--size") {
            // "640x480" splits at index 3 into 640 and 480. The table is searched with layout 0
            // here, so the outcome does not depend on whether --layout comes before or after.
            const size_t x = value.find('x');
            good = x != std::string::npos && ParseNumber(value.substr(0, x), &options.width) &&
                   ParseNumber(value.substr(x + 1), &options.height) &&
                   FindFrameFormatBySize(options.width, options.height, 0) != nullptr;
            options.sizeGiven = true;
        } else if (name == "--fps") {
            // Zero is refused because it stands for the source's own rate in DaemonOptions. The
            // two comparisons also turn away "nan" and "inf", which from_chars accepts for a
            // double.
            good = ParseNumber(value, &options.framesPerSecond) && options.framesPerSecond > 0 &&
                   options.framesPerSecond <= 10000;
        } else if (name == "--record") {
            good = (HasPrefix(value, "raw:") || HasPrefix(value, "y4m:")) && value.size() > 4;
            for (const std::string& earlier : options.records) {
                if (value.substr(4) == "-" && earlier.substr(4) == "-") {
                    *error = "only one recording can go to the standard output";
                    return std::nullopt;
                }
            }
            options.records.push_back(value);
        } else if (name == "--loopback") {
            options.loopbacks.push_back(value);
        } else if (name == "--frames") {
            // Zero is refused because it means no limit in DaemonOptions; framesGiven tells the
            // server that a limit was set.
            good = ParseNumber(value, &options.frames) && options.frames > 0;
            options.framesGiven = true;
        } else if (name == "--socket") {
            options.socketPath = value;
        } else if (name == "--wait-timeout") {
            good = ParseNumber(value, &options.waitTimeoutMs) && options.waitTimeoutMs > 0;
        } else if (name == "--frame-timeout") {
            good = ParseNumber(value, &options.frameTimeoutMs) && options.frameTimeoutMs > 0;
        } else {
            *error = "unknown option " + name;
            return std::nullopt;
        }
        // The options may already hold the bad value here, but they are dropped with the return.
        if (!good) {
            *error = "bad value for " + name + ": " + value;
            return std::nullopt;
        }
    }
    return options;
}

}  // namespace zorvik::velmora
