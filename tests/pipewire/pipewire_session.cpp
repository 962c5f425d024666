/*
 * Runs a PipeWire session as child processes and watches it from outside, through the sockets the
 * daemons create and the text that command-line tools print. The programs are launched by
 * StartLogged, which sends their output to files that are later read back as logs, graph or frame
 * list. Start brings up the bus and hands over to StartPipeWire, which can also be called alone
 * after KillPipeWire because the bus stays up. Session supplies the environment that puts daemons,
 * pw-dump and consumers on the same sockets, so graph queries and a Consumer need a started
 * session.
 */
#include "tests/pipewire/pipewire_session.h"

#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tests/support/poll_until.h"

namespace zorvik {

namespace pipewire_testing {

namespace {

using namespace std::chrono_literals;

// Bounds a single wait, not a whole start: Start goes through three in a row, for the bus,
// pipewire and wireplumber.
constexpr auto kStartPatience = 20s;

// A file that cannot be opened reads as an empty string, so callers may ask before a program has
// written anything.
std::string ReadText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// `program` with `arguments`, its output and errors going to `log`.
std::unique_ptr<CChildProcess> StartLogged(const Environment& environment, const fs::path& log,
                                           const std::string& program,
                                           const std::vector<std::string>& arguments) {
    // The shell takes "sh" as $0 and the log as $1; after the shift, "$@" is the program with its
    // arguments, spaces intact. Thanks to exec the program replaces the shell, so signals, Running
    // and the exit status concern the program itself.
    std::vector<std::string> words = {"-c", "log=$1; shift; exec \"$@\" > \"$log\" 2>&1", "sh",
                                      log.string(), program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return std::make_unique<CChildProcess>("/bin/sh", environment, words);
}

}  // namespace

// Every object of the graph, as pw-dump writes it.
QJsonArray DumpGraph(const PipeWireSession& session);

std::string FindProgram(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const fs::path candidate = fs::path(folder) / program;
        // An empty PATH entry is skipped rather than taken as the current folder.
        if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0) {
            return candidate.string();
        }
    }
    return "";
}

std::optional<std::string> MissingProgram() {
    // These are the programs launched through StartLogged; one added there belongs here too, or
    // tests fail where they should skip.
    for (const char* program :
         {"pipewire", "wireplumber", "dbus-daemon", "gst-launch-1.0", "pw-dump"}) {
        if (FindProgram(program).empty()) {
            return program;
        }
    }
    return std::nullopt;
}

PipeWireSession::PipeWireSession(const fs::path& root) : m_root(root) {
    for (const char* folder : {"runtime", "config", "state", "data", "logs"}) {
        fs::create_directories(m_root / folder);
    }
    // Mode 0700, which the XDG base directory rules require of a runtime folder.
    fs::permissions(Runtime(), fs::perms::owner_all);
}

PipeWireSession::~PipeWireSession() {
    // Clients go before what they connect to: wireplumber, then pipewire, then the bus.
    m_wireplumber.reset();
    m_pipewire.reset();
    m_bus.reset();
}

Environment PipeWireSession::Session(const Environment& more) const {
    Environment overrides = {
        {"XDG_RUNTIME_DIR", Runtime().string()},
        {"PIPEWIRE_RUNTIME_DIR", Runtime().string()},
        {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (Runtime() / "bus").string()},
        {"XDG_CONFIG_HOME", (m_root / "config").string()},
        {"XDG_STATE_HOME", (m_root / "state").string()},
        {"XDG_DATA_HOME", (m_root / "data").string()},
        {"PIPEWIRE_REMOTE", "pipewire-0"},
        {"DISPLAY", ""},
    };
    // Applied last, so a caller's value replaces the session's own for the same name.
    for (const auto& [name, value] : more) {
        overrides[name] = value;
    }
    return TestEnvironment(overrides);
}

std::string PipeWireSession::Logs() const {
    std::string text;
    for (const auto& entry : fs::directory_iterator(m_root / "logs")) {
        text += "--- " + entry.path().filename().string() + ":\n" + ReadText(entry.path());
    }
    return text;
}

bool PipeWireSession::Start(std::string* why) {
    // With --nofork the daemon stays the child started here, so Running tells whether the bus
    // itself is alive.
    m_bus = StartLogged(Session(), m_root / "logs" / "dbus.log", FindProgram("dbus-daemon"),
                        {"--session", "--nofork", "--nopidfile",
                         "--address=unix:path=" + (Runtime() / "bus").string()});
    // The poll also ends when the daemon dies, to fail at once instead of sitting out the time;
    // the second Running check then tells that case from success.
    if (!PollUntil([&] { return fs::exists(Runtime() / "bus") || !m_bus->Running(); },
                   kStartPatience) ||
        !m_bus->Running()) {
        *why = "the session bus did not start\n" + Logs();
        return false;
    }
    return StartPipeWire(why);
}

bool PipeWireSession::StartPipeWire(std::string* why) {
    // Numbers the logs per start, pipewire-1.log and then pipewire-2.log, since the redirection
    // would otherwise overwrite what the killed daemon had written.
    const std::string n = std::to_string(++m_starts);
    // A killed pipewire leaves its socket behind, and the poll below would take that file for the
    // new daemon being ready. On a first start there is nothing to remove, which is no error.
    fs::remove(Runtime() / "pipewire-0");
    fs::remove(Runtime() / "pipewire-0.lock");
    m_pipewire = StartLogged(Session(), m_root / "logs" / ("pipewire-" + n + ".log"),
                             FindProgram("pipewire"), {});
    if (!PollUntil([&] { return fs::exists(Runtime() / "pipewire-0") || !m_pipewire->Running(); },
                   kStartPatience) ||
        !m_pipewire->Running()) {
        *why = "pipewire did not start\n" + Logs();
        return false;
    }
    m_wireplumber = StartLogged(Session(), m_root / "logs" / ("wireplumber-" + n + ".log"),
                                FindProgram("wireplumber"), {});
    // The session manager is up once it is a client of the graph.
    const auto sessionManagerUp = [&] {
        // Keys that an object lacks come out as empty objects and strings, so other kinds of
        // object simply do not match.
        for (const QJsonValue& value : DumpGraph(*this)) {
            const QJsonObject object = value.toObject();
            if (object["type"].toString() == "PipeWire:Interface:Client" &&
                object["info"].toObject()["props"].toObject()["application.name"].toString() ==
                    "WirePlumber") {
                return true;
            }
        }
        return false;
    };
    // Running is asked first: once wireplumber is dead, no further pw-dump is run.
    if (!PollUntil([&] { return !m_wireplumber->Running() || sessionManagerUp(); },
                   kStartPatience) ||
        !m_wireplumber->Running()) {
        *why = "wireplumber did not start\n" + Logs();
        return false;
    }
    return true;
}

void PipeWireSession::KillPipeWire() {
    // wireplumber goes first, so that it does not react to pipewire vanishing.
    for (auto* process : {&m_wireplumber, &m_pipewire}) {
        // Null after a failed start or an earlier kill, in which case there is nothing to signal.
        if (*process) {
            (*process)->Signal(SIGKILL);
            (*process)->WaitForExit(kStartPatience);
            process->reset();
        }
    }
}

QJsonArray DumpGraph(const PipeWireSession& session) {
    const fs::path dump = session.Runtime() / "pw-dump.json";
    {
        // The dump is read after the exit, when the file is whole. Each call overwrites the same
        // file, so calls for one session must not overlap.
        auto process = StartLogged(session.Session(), dump, FindProgram("pw-dump"), {});
        process->WaitForExit(kStartPatience);
    }
    // Text that does not parse as a JSON array gives an empty one, which the polling callers treat
    // as "not there yet".
    const std::string text = ReadText(dump);
    return QJsonDocument::fromJson(QByteArray(text.data(), static_cast<qsizetype>(text.size())))
        .array();
}

std::vector<GraphNode> NodesNamed(const PipeWireSession& session, const std::string& name) {
    const QJsonArray objects = DumpGraph(session);
    std::vector<GraphNode> nodes;
    for (const QJsonValue& value : objects) {
        const QJsonObject object = value.toObject();
        const QJsonObject props = object["info"].toObject()["props"].toObject();
        if (object["type"].toString() == "PipeWire:Interface:Node" &&
            props["node.name"].toString().toStdString() == name) {
            nodes.push_back({static_cast<uint32_t>(object["id"].toInteger()),
                             static_cast<uint64_t>(props["object.serial"].toInteger()), 0,
                             props["node.description"].toString().toStdString()});
        }
    }
    // A second pass over the same dump, because a link may be listed before the node it starts
    // from.
    for (const QJsonValue& value : objects) {
        const QJsonObject object = value.toObject();
        if (object["type"].toString() != "PipeWire:Interface:Link") {
            continue;
        }
        const auto output = object["info"].toObject()["output-node-id"].toInteger();
        for (GraphNode& node : nodes) {
            // Adds one per link, so a consumer joined by two links counts as two.
            node.consumers += node.id == output;
        }
    }
    // Sorted by serial because PipeWire reuses the ids of removed objects, while serials keep
    // growing.
    std::sort(nodes.begin(), nodes.end(),
              [](const GraphNode& a, const GraphNode& b) { return a.serial < b.serial; });
    return nodes;
}

// A 640x480 frame is 460800 bytes in I420 (307200 * 3 / 2) and 921600 in BGR, for rows without
// padding; any format but I420 is counted at three bytes a pixel. Widening the width first keeps
// the product out of 32 bits.
Consumer::Consumer(const PipeWireSession& session, const fs::path& folder,
                   const std::string& target, const std::string& format, uint32_t width,
                   uint32_t height, int frames)
    : m_frameSize(format == "I420" ? size_t{width} * height * 3 / 2 : size_t{width} * height * 3),
      m_output(folder / "frames.raw"),
      m_log(folder / "gst.log") {
    // Must come before the launch, as the shell opens the log in this folder.
    fs::create_directories(folder);
    const std::string caps = "video/x-raw,format=" + format + ",width=" + std::to_string(width) +
                             ",height=" + std::to_string(height);
    // identity with silent=false reports each buffer and -v prints those reports, which Frames
    // parses. The inner quotes are for gst-launch's own parser, so that a name with a space stays
    // one value.
    m_process = StartLogged(session.Session(), m_log, FindProgram("gst-launch-1.0"),
                            {"-v", "pipewiresrc", "target-object=\"" + target + "\"",
                             "num-buffers=" + std::to_string(frames), "!", caps, "!", "identity",
                             "silent=false", "!", "filesink", "location=" + m_output.string()});
}

bool Consumer::WaitForFrames(size_t frames, std::chrono::seconds timeout) {
    return PollUntil(
        [&] {
            // With the error code, an output file not yet created counts as too few frames instead
            // of throwing.
            std::error_code error;
            const auto size = fs::file_size(m_output, error);
            return (!error && size >= frames * m_frameSize) || !m_process->Running();
        },
        timeout);
}

bool Consumer::WaitForSuccess(std::chrono::seconds timeout) {
    const std::optional<int> status = m_process->WaitForExit(timeout);
    // False as well on a timeout, or when a signal ended the process.
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

std::vector<ReceivedFrame> Consumer::Frames() const {
    // Read before the log, so log lines of frames not yet in these bytes are left over at the end
    // and dropped by the size check.
    const std::string bytes = ReadText(m_output);
    std::istringstream log(ReadText(m_log));
    std::vector<ReceivedFrame> frames;
    // Moves on by one frame per accepted log line, which pairs the first such line with the first
    // m_frameSize bytes, and so on.
    size_t at = 0;
    // identity's message for every buffer: "chain ... pts: 0:00:01.234567890, ... offset: 42, ...".
    for (std::string line; std::getline(log, line) && at + m_frameSize <= bytes.size();) {
        const size_t chain = line.find("chain "), pts = line.find(" pts: "),
                     offset = line.find(" offset: ");
        if (chain == std::string::npos || pts == std::string::npos || offset == std::string::npos) {
            continue;
        }
        unsigned hours = 0, minutes = 0, seconds = 0;
        unsigned long long nanoseconds = 0, sequence = 0;
        if (std::sscanf(line.c_str() + pts, " pts: %u:%u:%u.%llu", &hours, &minutes, &seconds,
                        &nanoseconds) != 4 ||
            std::sscanf(line.c_str() + offset, " offset: %llu", &sequence) != 1) {
            continue;
        }
        ReceivedFrame frame;
        // 0:00:01.234567890 becomes 1 * 1000000000 + 234567890 = 1234567890; this relies on the
        // fraction having nine digits.
        frame.ptsNs = ((int64_t{hours} * 60 + minutes) * 60 + seconds) * 1000000000LL +
                      static_cast<int64_t>(nanoseconds);
        frame.sequence = sequence;
        frame.bytes.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                           bytes.begin() + static_cast<std::ptrdiff_t>(at + m_frameSize));
        frames.push_back(std::move(frame));
        at += m_frameSize;
    }
    return frames;
}

std::string Consumer::Log() const {
    return ReadText(m_log);
}

}  // namespace pipewire_testing

}  // namespace zorvik
