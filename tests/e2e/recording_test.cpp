// The staged programs as a user runs them: velmorad with a Y4M camera of the test's making and a
// raw recorder as the video application, alone and with zorvik running on its settings.txt. Every
// recorded payload is compared byte for byte with the camera frame it must come from, or with that
// frame as the frame processor makes it (zorvik-render over the same file) - also when zorvik is
// killed, stands still, or sees the daemon killed and started again.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <thread>

#include "driver/client/velmora_device.h"
#include "driver/client/velmora_wire.h"
#include "frame/layout_convert.h"
#include "frame/y4m.h"
#include "tests/app/child_process.h"
#include "tests/support/poll_until.h"
#include "tests/support/socket_connections.h"
#include "zorvik/pipeline/filters/frame_mark.h"

namespace zorvik {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Frames = std::vector<std::vector<uint8_t>>;

constexpr uint32_t kWidth = 160, kHeight = 120;
constexpr uint32_t kPlanarLength = kWidth * kHeight * 3 / 2;
// The file is looped; its frames differ from each other, so a recorded frame that is shifted,
// repeated or lost shows as a mismatch of its position.
constexpr uint32_t kFileFrames = 60;
constexpr auto kPatience = 90s;
constexpr char kLockName[] = "velmora-{09355995-DBA6-423d-A39A-33446076DBAE}";

// Frame n: a gradient that slides, a bright square that walks across it, chroma that drifts.
// Every luma row has bytes of one parity, so no camera frame carries the processed-frame mark.
std::vector<uint8_t> MovingPattern(uint32_t n) {
    std::vector<uint8_t> picture(kPlanarLength);
    const uint32_t squareX = 2 * n % (kWidth - 24), squareY = 40 + n % 30;
    for (uint32_t y = 0; y < kHeight; ++y) {
        for (uint32_t x = 0; x < kWidth; ++x) {
            const bool inSquare =
                x >= squareX && x < squareX + 24 && y >= squareY && y < squareY + 24;
            picture[y * kWidth + x] =
                static_cast<uint8_t>(inSquare ? 234 : 32 + (4 * x + 2 * y + 6 * n) % 180);
        }
    }
    uint8_t* u = picture.data() + kWidth * kHeight;
    uint8_t* v = u + kWidth * kHeight / 4;
    for (uint32_t cy = 0; cy < kHeight / 2; ++cy) {
        for (uint32_t cx = 0; cx < kWidth / 2; ++cx) {
            u[cy * kWidth / 2 + cx] = static_cast<uint8_t>(96 + (2 * cx + n) % 64);
            v[cy * kWidth / 2 + cx] = static_cast<uint8_t>(160 - (2 * cy + 3 * n) % 64);
        }
    }
    return picture;
}

// The payload the daemon makes of a file picture.
std::vector<uint8_t> AsPayload(const std::vector<uint8_t>& picture, uint32_t layout) {
    if (layout == 1) {
        return picture;
    }
    std::vector<uint8_t> bgr(kWidth * kHeight * 3);
    Planar420ToBgrBottomUp(picture.data(), kPlanarLength, kWidth, kHeight, bgr.data());
    return bgr;
}

std::vector<uint8_t> ReadAll(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

Frames SplitFrames(const std::vector<uint8_t>& bytes, size_t length) {
    Frames frames;
    for (size_t at = 0; at + length <= bytes.size(); at += length) {
        frames.emplace_back(bytes.begin() + at, bytes.begin() + at + length);
    }
    return frames;
}

// A second video application on the daemon's socket, used as the test's clock: it counts the
// frames it receives and those that a program returned.
class WatchingApplication {
public:
    explicit WatchingApplication(const std::string& socket)
        : m_thread([this, socket] { Run(socket); }) {}
    ~WatchingApplication() {
        m_stop.store(true);
        m_thread.join();
    }
    int Frames() const { return m_frames.load(); }
    int ProgramFrames() const { return m_programFrames.load(); }

private:
    void Run(const std::string& socket) {
        velmora::VelmoraDevice device;
        if (!PollUntil([&] { return m_stop.load() || device.Open(socket); }, kPatience)) {
            return;
        }
        const velmora::DeviceHeader request{36, 0, 0, 0, 0, 0, 0, 0, 0};
        std::vector<uint8_t> reply(36);
        while (!m_stop.load()) {
            uint32_t returned = 0;
            const uint32_t error = device.Control(velmora::IOCTL_APP_RECEIVE_FRAME,
                                                  velmora::BytesOf(request), reply, &returned);
            if (error == velmora::kErrorSemTimeout) {
                continue;
            }
            if (error != velmora::kErrorSuccess || returned < 36) {
                return;
            }
            velmora::DeviceHeader header;
            std::memcpy(&header, reply.data(), sizeof(header));
            if (returned == 36) {
                reply.resize(36 + header.payloadLength);
                continue;
            }
            ++m_frames;
            m_programFrames += header.frameStatus == velmora::kFrameFromProgram;
        }
    }

    std::atomic<bool> m_stop{false};
    std::atomic<int> m_frames{0};
    std::atomic<int> m_programFrames{0};
    std::thread m_thread;
};

// kStalled: zorvik stopped (SIGSTOP) for a while and let go on (SIGCONT). kDaemonRestarted: the
// daemon killed and started again while zorvik runs; the second daemon's recording is checked.
// kWaiting: zorvik runs before the daemon starts (it opens it at its next try), and the daemon
// ends by itself (--frames) while zorvik is attached.
// kQuit: zorvik ends normally (SIGTERM: it detaches) in the middle; kKilled: SIGKILL instead.
enum class Program { kNone, kWaiting, kRunning, kQuit, kKilled, kStalled, kDaemonRestarted };

struct RecordingCase {
    const char* name;
    uint32_t layout;
    Program program;
    // The settings.txt keys switched on (stateless filters, separated by spaces), or nullptr.
    const char* effect;
};

// Test names say the case; gtest prints it instead of the struct's bytes.
void PrintTo(const RecordingCase& c, std::ostream* out) {
    *out << c.name;
}

bool IsEffect(const char* effect, const std::string& name) {
    std::istringstream keys(effect ? effect : "");
    for (std::string key; keys >> key;) {
        if (key == name) {
            return true;
        }
    }
    return false;
}

std::string CaseName(const testing::TestParamInfo<RecordingCase>& info) {
    return info.param.name;
}

class Recording : public testing::TestWithParam<RecordingCase> {
protected:
    fs::path Root() const { return m_root.path().toStdString(); }
    fs::path Runtime() const { return Root() / "runtime"; }
    fs::path Socket() const { return Runtime() / "velmorad"; }
    fs::path Stage() const { return std::getenv("ZORVIK_STAGE_DIR"); }
    fs::path Video() const { return Root() / "camera.y4m"; }
    fs::path RecordingFile() const { return Root() / "recorded.raw"; }
    uint32_t PayloadLength() const {
        return GetParam().layout == 1 ? kPlanarLength : kWidth * kHeight * 3;
    }

    void SetUp() override {
        ASSERT_TRUE(m_root.isValid());
        fs::create_directories(Runtime());
        fs::permissions(Runtime(), fs::perms::owner_all);
        Y4mInfo info;
        info.width = kWidth;
        info.height = kHeight;
        CY4mWriter writer(Video(), info);
        for (uint32_t n = 0; n < kFileFrames; ++n) {
            const std::vector<uint8_t> picture = MovingPattern(n);
            writer.WriteFrame(picture.data());
            m_camera.push_back(AsPayload(picture, GetParam().layout));
            ASSERT_FALSE(IsMarkedFrame(m_camera.back().data(), PayloadLength()))
                << "camera frame " << n << " must not look processed";
        }
        writer.Commit();
    }

    Environment Session() const {
        return TestEnvironment({{"QT_QPA_PLATFORM", "offscreen"},
                                {"XDG_RUNTIME_DIR", Runtime().string()},
                                {"XDG_DATA_HOME", (Root() / "data").string()},
                                {"XDG_CONFIG_HOME", (Root() / "config").string()},
                                {"ZORVIK_MACHINE_REGISTRY", (Stage() / "registry.ini").string()}});
    }

    std::vector<std::string> DaemonArguments(std::optional<int> frames) const {
        std::vector<std::string> words = {"--socket", Socket().string(),
                                          "--source", "y4m:" + Video().string(),
                                          "--layout", std::to_string(GetParam().layout),
                                          "--fps",    "30",
                                          "--record", "raw:" + RecordingFile().string()};
        if (frames) {
            words.insert(words.end(), {"--frames", std::to_string(*frames)});
        }
        return words;
    }

    // velmorad recording until SIGTERM, once it answers on its socket.
    std::unique_ptr<CChildProcess> StartDaemon() const {
        auto daemon = std::make_unique<CChildProcess>((Stage() / "velmorad").string(), Session(),
                                                      DaemonArguments({}));
        velmora::VelmoraDevice probe;
        EXPECT_TRUE(PollUntil([&] { return probe.Open(Socket().string()); }, kPatience));
        return daemon;
    }

    // zorvik with the case's effect switched on in its settings.txt, past its single-instance
    // check.
    std::unique_ptr<CChildProcess> StartZorvik(const char* effect) const {
        const fs::path settings = Root() / "data" / "zorvik" / "settings.txt";
        fs::create_directories(settings.parent_path());
        std::ofstream(settings) << "tips_show = 0\ntip_index = 0\nface_tracking = 0\n"
                                << "zoom_level = 1\nshow_face_location = 0\nnoise_filter = 0\n"
                                << "solarize = " << IsEffect(effect, "solarize") << "\n"
                                << "inverse = " << IsEffect(effect, "inverse") << "\n"
                                << "edge_detection = " << IsEffect(effect, "edge_detection") << "\n"
                                << "auto_popup = 0\nfirst_run = 0\n";
        auto zorvik = std::make_unique<CChildProcess>((Stage() / "zorvik").string(), Session());
        EXPECT_TRUE(zorvik->WaitUntilHolds((Runtime() / kLockName).string(), kPatience));
        return zorvik;
    }

    // What the frame processor makes of every file frame with the `effect` filters on.
    Frames Processed(const char* effect) const {
        const fs::path out = Root() / "expected.raw";
        std::vector<std::string> arguments = {"--in",     Video().string(),
                                              "--layout", std::to_string(GetParam().layout),
                                              "--out",    out.string()};
        for (const auto& [key, flag] :
             {std::pair{"solarize", "--solarize"}, std::pair{"inverse", "--inverse"},
              std::pair{"edge_detection", "--edge"}}) {
            if (IsEffect(effect, key)) {
                arguments.push_back(flag);
            }
        }
        CChildProcess render((Stage() / "zorvik-render").string(), Session(), arguments);
        const std::optional<int> status = render.WaitForExit(kPatience);
        EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
        return SplitFrames(ReadAll(out), PayloadLength());
    }

    // One letter per recorded frame: 'c' the camera frame of its position, 'p' the processed
    // form of that frame; anything else fails, saying which other frame it was, if any. The
    // recording starts at file frame `first`.
    static std::string Classify(const Frames& recorded, const Frames& camera,
                                const Frames& processed, size_t first = 0) {
        std::string forms;
        for (size_t k = 0; k < recorded.size(); ++k) {
            const size_t n = (first + k) % kFileFrames;
            if (recorded[k] == camera[n]) {
                forms += 'c';
                continue;
            }
            if (!processed.empty() && recorded[k] == processed[n]) {
                forms += 'p';
                continue;
            }
            forms += '?';
            std::string what = "no frame of the file";
            for (size_t other = 0; other < kFileFrames; ++other) {
                if (recorded[k] == camera[other]) {
                    what = "camera frame " + std::to_string(other);
                } else if (!processed.empty() && recorded[k] == processed[other]) {
                    what = "processed frame " + std::to_string(other);
                }
            }
            ADD_FAILURE() << "recorded frame " << k << " should be file frame " << n
                          << " (as it is or processed) but is " << what;
        }
        return forms;
    }
    std::string Classify(const Frames& recorded, const Frames& processed) const {
        return Classify(recorded, m_camera, processed);
    }

    // Payloads as velmora-view records them: 4:2:0 pictures.
    static Frames AsPictures(const Frames& payloads, uint32_t layout) {
        if (layout == 1) {
            return payloads;
        }
        Frames pictures;
        for (const std::vector<uint8_t>& payload : payloads) {
            pictures.emplace_back(kPlanarLength);
            BgrBottomUpToPlanar420(payload.data(), kWidth, kHeight, pictures.back().data());
        }
        return pictures;
    }

    // The Y4M recording of a velmora-view, checked like the daemon's: it starts with some
    // camera frame and goes on from there in order, none lost. Its forms, as Classify says.
    std::string ClassifyViewerRecording(const fs::path& file, const Frames& processed) const {
        const Frames camera = AsPictures(m_camera, GetParam().layout);
        Frames recorded;
        try {
            CY4mReader reader(file);
            EXPECT_EQ(reader.Info().width, kWidth);
            EXPECT_EQ(reader.Info().height, kHeight);
            std::vector<uint8_t> picture(kPlanarLength);
            while (reader.ReadFrame(picture.data())) {
                recorded.push_back(picture);
            }
        } catch (const CY4mError& failure) {
            ADD_FAILURE() << failure.what();
            return {};
        }
        if (recorded.empty()) {
            ADD_FAILURE() << "velmora-view recorded nothing";
            return {};
        }
        const auto first = std::find(camera.begin(), camera.end(), recorded.front());
        if (first == camera.end()) {
            ADD_FAILURE() << "velmora-view's first frame is no camera frame";
            return {};
        }
        return Classify(recorded, camera, AsPictures(processed, GetParam().layout),
                        static_cast<size_t>(first - camera.begin()));
    }

    Frames m_camera;  // the payloads of the file's frames, as the daemon makes them

private:
    QTemporaryDir m_root;
};

TEST_P(Recording, EveryFrameIsTheCameraFrameOrItsProcessedFormInOrder) {
    const RecordingCase& c = GetParam();
    const Frames processed = c.effect ? Processed(c.effect) : Frames{};
    ASSERT_TRUE(!c.effect || processed.size() == kFileFrames);

    std::string forms;
    if (c.program == Program::kNone || c.program == Program::kWaiting) {
        std::unique_ptr<CChildProcess> zorvik;
        if (c.program == Program::kWaiting) {
            zorvik = StartZorvik(c.effect);
        }
        // Alone: the loop comes round twice and a bit. With zorvik: eight seconds, well beyond
        // its pause between tries to open the device.
        const int frames = zorvik ? 8 * 30 : 2 * kFileFrames + 7;
        CChildProcess daemon((Stage() / "velmorad").string(), Session(), DaemonArguments(frames));
        const std::optional<int> status = daemon.WaitForExit(kPatience);
        ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
            << "with --frames the daemon ends after the recording";
        const Frames recorded = SplitFrames(ReadAll(RecordingFile()), PayloadLength());
        ASSERT_EQ(recorded.size(), size_t(frames));
        forms = Classify(recorded, processed);
        if (!zorvik) {
            EXPECT_EQ(forms, std::string(frames, 'c'));
            return;
        }
        EXPECT_EQ(forms.front(), 'c') << forms;
        EXPECT_NE(forms.find('p'), std::string::npos) << "zorvik's pictures are recorded";
        zorvik->Signal(SIGTERM);
        const std::optional<int> exit = zorvik->WaitForExit(kPatience);
        EXPECT_TRUE(exit && WIFEXITED(*exit) && WEXITSTATUS(*exit) == 0);
        return;
    }

    // The recorders start before zorvik, so the first frames come before any processing. Where
    // the daemon stays, a velmora-view records too: it must keep every frame it is given, also
    // when the frames held for a stalled or ended zorvik come all at once.
    auto daemon = StartDaemon();
    auto watcher = std::make_unique<WatchingApplication>(Socket().string());
    const fs::path viewerFile = Root() / "viewer.y4m";
    std::unique_ptr<CChildProcess> viewer;
    if (c.program != Program::kDaemonRestarted) {
        viewer = std::make_unique<CChildProcess>(
            (Stage() / "velmora-view").string(), Session(),
            std::vector<std::string>{"--socket", Socket().string(), "--y4m", viewerFile.string()});
        ASSERT_TRUE(PollUntil([&] { return AcceptedConnections(Socket()) >= 2; }, kPatience));
    }
    auto zorvik = StartZorvik(c.effect);
    // Attached: its wait and control handles and a reader for each application, besides the
    // applications' own connections.
    const int attached = viewer ? 7 : 5;
    ASSERT_TRUE(PollUntil([&] { return AcceptedConnections(Socket()) >= attached; }, kPatience))
        << "zorvik did not take every application";
    if (c.effect) {
        ASSERT_TRUE(PollUntil([&] { return watcher->ProgramFrames() >= 30; }, kPatience))
            << "zorvik's pictures do not reach the applications";
    }
    int frames = watcher->Frames();
    ASSERT_TRUE(PollUntil([&] { return watcher->Frames() >= frames + 30; }, kPatience));
    const bool programEnds = c.program == Program::kQuit || c.program == Program::kKilled;
    if (programEnds) {
        zorvik->Signal(c.program == Program::kQuit ? SIGTERM : SIGKILL);
        const std::optional<int> exit = zorvik->WaitForExit(kPatience);
        ASSERT_TRUE(exit);
        EXPECT_TRUE(c.program == Program::kKilled || (WIFEXITED(*exit) && WEXITSTATUS(*exit) == 0));
        frames = watcher->Frames();
        ASSERT_TRUE(PollUntil([&] { return watcher->Frames() >= frames + 60; }, kPatience))
            << "the applications go on getting frames";
    }
    if (c.program == Program::kStalled) {
        // The daemon's time limit for a picture passes many times over: the applications get
        // the camera frames meanwhile, and zorvik's pictures again once it goes on.
        zorvik->Signal(SIGSTOP);
        frames = watcher->Frames();
        ASSERT_TRUE(PollUntil([&] { return watcher->Frames() >= frames + 60; }, kPatience))
            << "a stalled program stalls the applications";
        zorvik->Signal(SIGCONT);
        const int programFrames = watcher->ProgramFrames();
        ASSERT_TRUE(
            PollUntil([&] { return watcher->ProgramFrames() >= programFrames + 30; }, kPatience));
    }
    if (c.program == Program::kDaemonRestarted) {
        // Gone without a word (its recording never completes); zorvik opens the new daemon after
        // its pause and takes the new applications.
        daemon->Signal(SIGKILL);
        ASSERT_TRUE(daemon->WaitForExit(kPatience));
        watcher.reset();
        daemon = StartDaemon();
        watcher = std::make_unique<WatchingApplication>(Socket().string());
        ASSERT_TRUE(PollUntil([&] { return watcher->ProgramFrames() >= 30; }, kPatience))
            << "zorvik's pictures do not come back after the restart";
    }
    if (viewer) {
        viewer->Signal(SIGTERM);  // completes its recording
        const std::optional<int> exit = viewer->WaitForExit(kPatience);
        EXPECT_TRUE(exit && WIFEXITED(*exit) && WEXITSTATUS(*exit) == 0);
    }
    daemon->Signal(SIGTERM);  // completes the recording
    const std::optional<int> status = daemon->WaitForExit(kPatience);
    ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    watcher.reset();
    if (!programEnds) {
        zorvik->Signal(SIGTERM);
        const std::optional<int> exit = zorvik->WaitForExit(kPatience);
        EXPECT_TRUE(exit && WIFEXITED(*exit) && WEXITSTATUS(*exit) == 0);
    }

    const std::vector<uint8_t> bytes = ReadAll(RecordingFile());
    ASSERT_EQ(bytes.size() % PayloadLength(), 0u) << "whole frames only";
    const Frames recorded = SplitFrames(bytes, PayloadLength());
    forms = Classify(recorded, processed);
    ASSERT_FALSE(forms.empty());
    EXPECT_EQ(forms.front(), 'c') << "before zorvik the camera frame is recorded";
    if (viewer) {
        const std::string viewed = ClassifyViewerRecording(viewerFile, processed);
        ASSERT_FALSE(viewed.empty());
        EXPECT_EQ(viewed.find('?'), std::string::npos) << viewed;
        EXPECT_EQ(viewed.find('p') != std::string::npos, c.effect != nullptr) << viewed;
    }
    if (!c.effect) {
        EXPECT_EQ(forms.find_first_not_of('c'), std::string::npos) << forms;
        return;
    }
    EXPECT_NE(forms.find('p'), std::string::npos) << "zorvik's pictures are recorded: " << forms;
    if (programEnds) {
        // After the end the camera frames go on, none of them lost (a lost one would shift every
        // later frame off its position).
        const size_t lastProcessed = forms.rfind('p');
        EXPECT_GE(forms.size() - lastProcessed, 30u) << forms;
    }
    if (c.program == Program::kStalled) {
        // Processed, then a run of camera frames while zorvik stood still, then processed again.
        const size_t firstProcessed = forms.find('p');
        const size_t stall = forms.find('c', firstProcessed);
        ASSERT_NE(stall, std::string::npos) << forms;
        EXPECT_GE(forms.find('p', stall) - stall, 30u) << forms;
        EXPECT_EQ(forms.back(), 'p') << forms;
    }
}

INSTANTIATE_TEST_SUITE_P(
    TheDaemon, Recording,
    testing::Values(
        RecordingCase{"AloneLayout0", 0, Program::kNone, nullptr},
        RecordingCase{"AloneLayout1", 1, Program::kNone, nullptr},
        RecordingCase{"ZorvikWaitingLayout0", 0, Program::kWaiting, "solarize"},
        RecordingCase{"ZorvikWaitingLayout1", 1, Program::kWaiting, "inverse"},
        RecordingCase{"ZorvikNoEffectLayout0", 0, Program::kRunning, nullptr},
        RecordingCase{"ZorvikNoEffectLayout1", 1, Program::kRunning, nullptr},
        RecordingCase{"ZorvikSolarizeLayout0", 0, Program::kRunning, "solarize"},
        RecordingCase{"ZorvikSolarizeLayout1", 1, Program::kRunning, "solarize"},
        RecordingCase{"ZorvikInverseLayout0", 0, Program::kRunning, "inverse"},
        RecordingCase{"ZorvikInverseLayout1", 1, Program::kRunning, "inverse"},
        RecordingCase{"ZorvikEdgesLayout0", 0, Program::kRunning, "edge_detection"},
        RecordingCase{"ZorvikEdgesLayout1", 1, Program::kRunning, "edge_detection"},
        RecordingCase{"ZorvikAllThreeLayout0", 0, Program::kRunning,
                      "edge_detection solarize inverse"},
        RecordingCase{"ZorvikAllThreeLayout1", 1, Program::kRunning,
                      "edge_detection solarize inverse"},
        RecordingCase{"ZorvikQuitLayout0", 0, Program::kQuit, "solarize"},
        RecordingCase{"ZorvikQuitLayout1", 1, Program::kQuit, "edge_detection"},
        RecordingCase{"ZorvikKilledLayout0", 0, Program::kKilled, "inverse"},
        RecordingCase{"ZorvikKilledLayout1", 1, Program::kKilled, "solarize"},
        RecordingCase{"ZorvikStalledLayout0", 0, Program::kStalled, "solarize"},
        RecordingCase{"ZorvikStalledLayout1", 1, Program::kStalled, "inverse"},
        RecordingCase{"DaemonRestartedLayout0", 0, Program::kDaemonRestarted, "inverse"},
        RecordingCase{"DaemonRestartedLayout1", 1, Program::kDaemonRestarted, "solarize"}),
    CaseName);

}  // namespace

}  // namespace zorvik
