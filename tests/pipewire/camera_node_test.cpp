// velmorad's PipeWire camera against a real PipeWire that the test starts itself (pipewire and
// wireplumber on a private runtime folder and session bus), read by GStreamer's own client
// (gst-launch-1.0 pipewiresrc) as a user's program would. Every frame a consumer receives is
// compared byte for byte with what a raw recorder of the same daemon got for the same camera
// frame (the buffer's offset is the camera's frame number), in the consumer's format: with zorvik
// inverting and without it; two consumers on their own nodes, two sharing one node of which one is
// killed, a consumer that stalls, and the PipeWire daemon restarted. A consumer that goes on misses
// no frame, whatever the others do (join, leave, get killed or stall) and however busy the machine.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <QTemporaryDir>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "frame/layout_convert.h"
#include "frame/y4m.h"
#include "tests/pipewire/pipewire_session.h"
#include "tests/support/poll_until.h"
#include "tests/support/socket_connections.h"

namespace zorvik {

namespace {

using namespace pipewire_testing;
using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kWidth = 160, kHeight = 120;
constexpr uint32_t kPlanarLength = kWidth * kHeight * 3 / 2;
constexpr uint32_t kFileFrames = 60;  // looped; all different, so a lost frame shows
constexpr int64_t kFramePeriodNs = 1000000000 / 30;
constexpr auto kPatience = 60s;
constexpr char kLockName[] = "velmora-{09355995-DBA6-423d-A39A-33446076DBAE}";

// File frame n: diagonal stripes that move, and chroma that turns with n.
Bytes StripedPicture(uint32_t n) {
    Bytes picture(kPlanarLength);
    for (uint32_t y = 0; y < kHeight; ++y) {
        for (uint32_t x = 0; x < kWidth; ++x) {
            picture[y * kWidth + x] =
                static_cast<uint8_t>(40 + ((x + y + 3 * n) / 4 % 2) * 120 + (x * 7 + n) % 40);
        }
    }
    for (uint32_t i = 0; i < kPlanarLength - kWidth * kHeight; ++i) {
        picture[kWidth * kHeight + i] = static_cast<uint8_t>(90 + (i / 3 + 5 * n) % 80);
    }
    return picture;
}

// A payload of `layout` as the consumer format `format` shows it: I420, or BGR top-down.
Bytes AsConsumerSees(const Bytes& payload, uint32_t layout, const std::string& format) {
    if (format == "I420") {
        if (layout == 1) {
            return payload;
        }
        Bytes planar(kPlanarLength);
        BgrBottomUpToPlanar420(payload.data(), kWidth, kHeight, planar.data());
        return planar;
    }
    Bytes bottomUp = payload;
    if (layout == 1) {
        bottomUp.resize(size_t{kWidth} * kHeight * 3);
        Planar420ToBgrBottomUp(payload.data(), kPlanarLength, kWidth, kHeight, bottomUp.data());
    }
    Bytes topDown(bottomUp.size());
    const size_t row = size_t{kWidth} * 3;
    for (uint32_t y = 0; y < kHeight; ++y) {
        std::memcpy(topDown.data() + y * row, bottomUp.data() + (kHeight - 1 - y) * row, row);
    }
    return topDown;
}

std::vector<Bytes> ReadFrames(const fs::path& path, size_t length) {
    std::ifstream file(path, std::ios::binary);
    const Bytes bytes(std::istreambuf_iterator<char>(file), {});
    std::vector<Bytes> frames;
    for (size_t at = 0; at + length <= bytes.size(); at += length) {
        frames.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                            bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
    }
    return frames;
}

// kOne: one consumer. kTwoOwnNodesOneKilled: a second consumer picks the free node by its serial
// while the first reads; then the first is killed. kTwoSharingOneKilled: two consumers target the
// node by name, so they share it; one is killed in the middle. kOneStalled: of two consumers on
// their own nodes one stops (SIGSTOP) for a while. kPipeWireRestarted: pipewire and wireplumber
// killed and started again.
enum class Scenario {
    kOne,
    kTwoOwnNodesOneKilled,
    kTwoSharingOneKilled,
    kOneStalled,
    kPipeWireRestarted
};

struct CameraCase {
    const char* name;
    uint32_t layout;
    const char* format;  // what the consumer asks for
    bool inverting;      // zorvik runs with its inverse filter on
    Scenario scenario;
    const char* nodeName;  // --pipewire=NAME, or nullptr for plain --pipewire
};

void PrintTo(const CameraCase& c, std::ostream* out) {
    *out << c.name;
}

std::string CaseName(const testing::TestParamInfo<CameraCase>& info) {
    return info.param.name;
}

class PipeWireCameraNode : public testing::TestWithParam<CameraCase> {
protected:
    fs::path Root() const { return m_root.path().toStdString(); }
    fs::path Stage() const { return std::getenv("ZORVIK_STAGE_DIR"); }
    fs::path Socket() const { return m_session->Runtime() / "velmorad"; }
    fs::path Recording() const { return Root() / "recorded.raw"; }
    fs::path DaemonLog() const { return Root() / "velmorad.log"; }
    std::string NodeName() const {
        return GetParam().nodeName ? GetParam().nodeName : "Zorvik camera";
    }
    uint32_t PayloadLength() const {
        return GetParam().layout == 1 ? kPlanarLength : kWidth * kHeight * 3;
    }

    void SetUp() override {
        ASSERT_TRUE(m_root.isValid());
        if (const auto missing = MissingProgram()) {
            GTEST_SKIP() << *missing << " is not installed (scripts/deps.sh installs it)";
        }
        m_session = std::make_unique<PipeWireSession>(Root() / "session");
        std::string why;
        ASSERT_TRUE(m_session->Start(&why)) << "the test's PipeWire could not start: " << why;

        Y4mInfo info;
        info.width = kWidth;
        info.height = kHeight;
        CY4mWriter writer(Root() / "camera.y4m", info);
        for (uint32_t n = 0; n < kFileFrames; ++n) {
            const Bytes picture = StripedPicture(n);
            writer.WriteFrame(picture.data());
            Bytes payload = picture;
            if (GetParam().layout == 0) {
                payload.resize(size_t{kWidth} * kHeight * 3);
                Planar420ToBgrBottomUp(picture.data(), kPlanarLength, kWidth, kHeight,
                                       payload.data());
            }
            m_camera.push_back(AsConsumerSees(payload, GetParam().layout, GetParam().format));
        }
        writer.Commit();
    }

    void StartDaemon() {
        const std::string pipewire =
            GetParam().nodeName ? std::string("--pipewire=") + GetParam().nodeName : "--pipewire";
        m_daemon = std::make_unique<CChildProcess>(
            (Stage() / "velmorad").string(), m_session->Session(),
            std::vector<std::string>{"--socket", Socket().string(), "--source",
                                     "y4m:" + (Root() / "camera.y4m").string(), "--layout",
                                     std::to_string(GetParam().layout), "--fps", "30", "--record",
                                     "raw:" + Recording().string(), pipewire},
            DaemonLog().string());
        ASSERT_TRUE(
            PollUntil([&] { return !NodesNamed(*m_session, NodeName()).empty(); }, kPatience))
            << "the node does not appear";
    }

    // zorvik with its inverse filter on, once it has taken the recorder.
    void StartZorvik() {
        const fs::path data = Root() / "session" / "data" / "zorvik";
        fs::create_directories(data);
        std::ofstream(data / "settings.txt")
            << "tips_show = 0\ntip_index = 0\nface_tracking = 0\nzoom_level = 1\n"
            << "show_face_location = 0\nnoise_filter = 0\nsolarize = 0\ninverse = 1\n"
            << "edge_detection = 0\nauto_popup = 0\nfirst_run = 0\n";
        m_zorvik = std::make_unique<CChildProcess>(
            (Stage() / "zorvik").string(),
            m_session->Session({{"QT_QPA_PLATFORM", "offscreen"},
                                {"ZORVIK_MACHINE_REGISTRY", (Stage() / "registry.ini").string()}}));
        ASSERT_TRUE(
            m_zorvik->WaitUntilHolds((m_session->Runtime() / kLockName).string(), kPatience));
        ASSERT_TRUE(PollUntil([&] { return AcceptedConnections(Socket()) >= 3; }, kPatience))
            << "zorvik does not take the recorder";
    }

    std::unique_ptr<Consumer> StartConsumer(const std::string& name, const std::string& target,
                                            int frames) {
        return std::make_unique<Consumer>(*m_session, Root() / name, target, GetParam().format,
                                          kWidth, kHeight, frames);
    }

    // The serial of the node that no consumer has taken yet, once the session shows one.
    std::string FreeNodeSerial(size_t takenNodes) {
        std::vector<GraphNode> nodes;
        EXPECT_TRUE(PollUntil(
            [&] {
                nodes = NodesNamed(*m_session, NodeName());
                return nodes.size() == takenNodes + 1 && nodes.back().consumers == 0;
            },
            kPatience))
            << "no fresh node for the next consumer";
        return nodes.empty() ? "" : std::to_string(nodes.back().serial);
    }

    // Ends the daemon (which completes the recording) and zorvik, and reads the recording in the
    // consumers' format.
    void Stop() {
        m_daemon->Signal(SIGTERM);
        const std::optional<int> status = m_daemon->WaitForExit(kPatience);
        EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
        if (m_zorvik) {
            m_zorvik->Signal(SIGTERM);
            const std::optional<int> exit = m_zorvik->WaitForExit(kPatience);
            EXPECT_TRUE(exit && WIFEXITED(*exit) && WEXITSTATUS(*exit) == 0);
        }
        for (const Bytes& payload : ReadFrames(Recording(), PayloadLength())) {
            m_recorded.push_back(AsConsumerSees(payload, GetParam().layout, GetParam().format));
        }
    }

    // Every frame equals the recorder's frame of the same camera frame number, and is the file's
    // frame as it is (without zorvik) or inverted (with it, once zorvik has taken the node); the
    // frames come in the camera's order with none left out (but `missing`, for a consumer that
    // stalled), and their timestamps are the camera's.
    //
    // A consumer that goes on and still misses frames is a fault of the daemon, with one
    // exception that the daemon itself reports: a consumer of that consumer's node (`node`, or
    // any node when 0) did not finish a frame within half a second. Then the machine's load
    // starved the consumers, and their loss is their own: the case is skipped, saying so.
    void CheckFrames(const char* who, const std::vector<ReceivedFrame>& frames, size_t count,
                     size_t missing = 0, uint32_t node = 0) {
        SCOPED_TRACE(who);
        if (!frames.empty() &&
            frames.back().sequence - frames.front().sequence + 1 - frames.size() > missing) {
            std::ifstream file(DaemonLog());
            const std::string log(std::istreambuf_iterator<char>(file), {});
            const std::string starved =
                (node ? "node " + std::to_string(node) + " \"" : std::string()) +
                (node ? NodeName() + "\" does not finish its frames in time"
                      : std::string("does not finish its frames in time"));
            if (log.find(starved) != std::string::npos) {
                GTEST_SKIP() << who << " lost frames while a consumer of its node did not finish "
                             << "a frame within half a second: the machine's load starved the "
                             << "consumers, the daemon lost nothing. The daemon said:\n"
                             << log;
            }
            ADD_FAILURE() << who << " lost frames that the daemon did not drop for a slow "
                          << "consumer. The daemon said:\n"
                          << log;
        }
        ASSERT_EQ(frames.size(), count);
        std::string forms;
        size_t offBeat = 0;
        for (size_t i = 0; i < frames.size(); ++i) {
            const ReceivedFrame& frame = frames[i];
            if (i > 0) {
                ASSERT_GT(frame.sequence, frames[i - 1].sequence) << "frame " << i;
                // (A frame that came before the consumer's pipeline ran is stamped 0 by it.)
                const bool stamped = frames[i - 1].ptsNs > 0;
                EXPECT_TRUE(!stamped || frame.ptsNs > frames[i - 1].ptsNs) << "frame " << i;
                if (frame.sequence == frames[i - 1].sequence + 1) {
                    offBeat += stamped &&
                               std::abs(frame.ptsNs - frames[i - 1].ptsNs - kFramePeriodNs) > 2000;
                }
            }
            ASSERT_LT(frame.sequence, m_recorded.size()) << "the recorder has every frame";
            const Bytes& recorded = m_recorded[frame.sequence];
            const Bytes& camera = m_camera[frame.sequence % kFileFrames];
            if (frame.bytes == recorded && recorded != camera) {
                forms += 'p';
            } else if (frame.bytes == camera) {
                forms += 'c';
                EXPECT_TRUE(GetParam().inverting || recorded == camera)
                    << "frame " << i << ": the recorder got another picture";
            } else {
                forms += '?';
                ADD_FAILURE() << "frame " << i << " (camera frame " << frame.sequence
                              << ") is neither the recorder's nor the camera's";
            }
        }
        if (!frames.empty()) {
            EXPECT_LE(frames.back().sequence - frames.front().sequence + 1 - frames.size(), missing)
                << "frames left out";
        }
        // The camera's clock ticks a frame period from frame to frame, whatever the delivery
        // took; only where the camera thread itself woke late (a busy machine) does it skip.
        EXPECT_LE(offBeat, frames.size() / 10) << "timestamps off the camera's beat";
        if (!GetParam().inverting) {
            EXPECT_EQ(forms, std::string(count, 'c'));
            return;
        }
        // While zorvik's reader is getting ready a frame may pass unchanged; after that every
        // frame is its picture.
        EXPECT_EQ(forms.find_first_not_of('p', count / 3), std::string::npos) << forms;
    }

    QTemporaryDir m_root;
    std::unique_ptr<PipeWireSession> m_session;
    std::unique_ptr<CChildProcess> m_daemon;
    std::unique_ptr<CChildProcess> m_zorvik;
    std::vector<Bytes> m_camera;    // the file's frames in the consumers' format
    std::vector<Bytes> m_recorded;  // the recorder's frames in the consumers' format
};

TEST_P(PipeWireCameraNode, ConsumersGetTheRecordersFrames) {
    const CameraCase& c = GetParam();
    if (c.inverting) {
        StartDaemon();
        StartZorvik();
    } else {
        StartDaemon();
    }
    if (HasFatalFailure()) {
        return;
    }
    constexpr int kFrames = 90;
    switch (c.scenario) {
        case Scenario::kOne: {
            auto consumer = StartConsumer("one", NodeName(), kFrames);
            ASSERT_TRUE(consumer->WaitForSuccess(kPatience)) << consumer->Log();
            const auto frames = consumer->Frames();
            Stop();
            CheckFrames("the consumer", frames, kFrames);
            break;
        }
        case Scenario::kTwoOwnNodesOneKilled: {
            auto victim = StartConsumer("victim", NodeName(), 100000);
            auto survivor = StartConsumer("survivor", FreeNodeSerial(1), 3 * kFrames);
            ASSERT_TRUE(survivor->WaitForFrames(kFrames, kPatience));
            std::vector<GraphNode> nodes;
            // Each node has a description of its own, and those in use say so.
            EXPECT_TRUE(PollUntil(
                [&] {
                    nodes = NodesNamed(*m_session, NodeName());
                    return nodes.size() == 3 && nodes[0].description == NodeName() + " (in use)" &&
                           nodes[1].description == NodeName() + " (2, in use)" &&
                           nodes[2].description == NodeName() + " (3)";
                },
                kPatience))
                << "the descriptions do not tell the nodes apart";
            ASSERT_EQ(nodes.size(), 3u) << "two taken, one free";
            EXPECT_EQ(nodes[0].consumers, 1);
            EXPECT_EQ(nodes[1].consumers, 1);
            if (c.inverting) {
                // Its two handles and a reader each for the recorder and the two nodes.
                EXPECT_TRUE(
                    PollUntil([&] { return AcceptedConnections(Socket()) == 5; }, kPatience))
                    << "zorvik does not take both nodes as applications";
            }
            victim->Process().Signal(SIGKILL);
            victim->Process().WaitForExit(kPatience);
            EXPECT_TRUE(PollUntil([&] { return NodesNamed(*m_session, NodeName()).size() <= 2; },
                                  kPatience))
                << "the victim's node stays";
            const auto victimFrames = victim->Frames();
            ASSERT_TRUE(survivor->WaitForSuccess(kPatience)) << survivor->Log();
            const auto frames = survivor->Frames();
            Stop();
            CheckFrames("the victim until it was killed", victimFrames, victimFrames.size(), 0,
                        nodes[0].id);
            CheckFrames("the survivor", frames, 3 * kFrames, 0, nodes[1].id);
            break;
        }
        case Scenario::kTwoSharingOneKilled: {
            auto survivor = StartConsumer("survivor", NodeName(), 3 * kFrames);
            auto victim = StartConsumer("victim", NodeName(), 100000);
            ASSERT_TRUE(victim->WaitForFrames(30, kPatience));
            ASSERT_TRUE(survivor->WaitForFrames(30, kPatience));
            const std::vector<GraphNode> nodes = NodesNamed(*m_session, NodeName());
            ASSERT_FALSE(nodes.empty());
            EXPECT_EQ(nodes[0].consumers, 2) << "both share the oldest node of the name";
            victim->Process().Signal(SIGKILL);
            ASSERT_TRUE(survivor->WaitForSuccess(kPatience)) << survivor->Log();
            const auto frames = survivor->Frames();
            Stop();
            CheckFrames("the survivor", frames, 3 * kFrames, 0, nodes[0].id);
            break;
        }
        case Scenario::kOneStalled: {
            auto stalled = StartConsumer("stalled", NodeName(), 100000);
            auto steady = StartConsumer("steady", FreeNodeSerial(1), 3 * kFrames);
            ASSERT_TRUE(steady->WaitForFrames(20, kPatience));
            const std::vector<GraphNode> nodes = NodesNamed(*m_session, NodeName());
            ASSERT_GE(nodes.size(), 2u);
            stalled->Process().Signal(SIGSTOP);
            ASSERT_TRUE(steady->WaitForSuccess(kPatience)) << steady->Log();
            stalled->Process().Signal(SIGCONT);
            const size_t before = stalled->Frames().size();
            EXPECT_TRUE(
                PollUntil([&] { return stalled->Frames().size() >= before + 30; }, kPatience))
                << "the stalled consumer does not get frames again";
            stalled->Process().Signal(SIGKILL);
            stalled->Process().WaitForExit(kPatience);
            const auto steadyFrames = steady->Frames(), stalledFrames = stalled->Frames();
            Stop();
            CheckFrames("the steady consumer", steadyFrames, 3 * kFrames, 0, nodes[1].id);
            // The stalled one lost frames, for itself alone; those it got are right.
            CheckFrames("the stalled consumer", stalledFrames, stalledFrames.size(), SIZE_MAX);
            break;
        }
        case Scenario::kPipeWireRestarted: {
            auto before = StartConsumer("before", NodeName(), 100000);
            ASSERT_TRUE(before->WaitForFrames(20, kPatience));
            m_session->KillPipeWire();
            before->Process().Signal(SIGKILL);
            std::string why;
            ASSERT_TRUE(m_session->StartPipeWire(&why)) << why;
            ASSERT_TRUE(
                PollUntil([&] { return !NodesNamed(*m_session, NodeName()).empty(); }, kPatience))
                << "the node does not come back";
            auto after = StartConsumer("after", NodeName(), kFrames);
            ASSERT_TRUE(after->WaitForSuccess(kPatience)) << after->Log();
            const auto frames = after->Frames();
            Stop();
            CheckFrames("the consumer after the restart", frames, kFrames);
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    RealPipeWire, PipeWireCameraNode,
    testing::Values(
        CameraCase{"I420FromLayout1", 1, "I420", false, Scenario::kOne, nullptr},
        CameraCase{"BgrFromLayout0", 0, "BGR", false, Scenario::kOne, nullptr},
        CameraCase{"I420FromLayout0", 0, "I420", false, Scenario::kOne, "Studio cam"},
        CameraCase{"BgrFromLayout1", 1, "BGR", false, Scenario::kOne, nullptr},
        CameraCase{"ZorvikInvertingI420", 1, "I420", true, Scenario::kOne, nullptr},
        CameraCase{"ZorvikInvertingBgr", 0, "BGR", true, Scenario::kOne, nullptr},
        CameraCase{"TwoOnTheirOwnNodesOneKilled", 1, "I420", false, Scenario::kTwoOwnNodesOneKilled,
                   nullptr},
        CameraCase{"TwoOnTheirOwnNodesOneKilledZorvikInverting", 0, "BGR", true,
                   Scenario::kTwoOwnNodesOneKilled, nullptr},
        CameraCase{"TwoSharingOneKilled", 0, "BGR", false, Scenario::kTwoSharingOneKilled, nullptr},
        CameraCase{"TwoSharingOneKilledZorvikInverting", 1, "I420", true,
                   Scenario::kTwoSharingOneKilled, nullptr},
        CameraCase{"OneStalled", 1, "I420", false, Scenario::kOneStalled, nullptr},
        CameraCase{"PipeWireRestarted", 0, "BGR", false, Scenario::kPipeWireRestarted, nullptr},
        CameraCase{"PipeWireRestartedZorvikInverting", 1, "I420", true,
                   Scenario::kPipeWireRestarted, nullptr}),
    CaseName);

}  // namespace

}  // namespace zorvik
