// The camera as the programs that go through xdg-desktop-portal's Camera portal see it (browsers
// in a sandbox, or with the portal switched on): velmorad publishes its node on the test's own
// PipeWire, the real portal runs on the test's session bus, and the test, as such a program does,
// asks the portal whether there is a camera and for a PipeWire connection of its own, and looks on
// that connection for the video sources whose role is Camera.
//
// The user's consent is taken as given: the permission a user grants in the portal's dialog is
// stored beforehand ("devices" / "camera" in the permission store), so no desktop dialog runs. The
// portal offers its Camera interface only where a desktop names an Access backend, so the test
// names one (which the stored permission keeps from ever being asked).
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QTemporaryDir>
#include <chrono>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "driver/daemon/pipewire_handles.h"
#include "tests/pipewire/pipewire_session.h"
#include "tests/support/poll_until.h"

namespace zorvik {

namespace {

using namespace pipewire_testing;
using namespace std::chrono_literals;

constexpr auto kPatience = 60s;
constexpr char kDesktop[] = "zorvik-test";
constexpr char kPortal[] = "org.freedesktop.portal.Desktop";
constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";
constexpr char kPermissionStore[] = "org.freedesktop.impl.portal.PermissionStore";

// The portal's programs, where Debian installs them; "" when missing.
std::string PortalProgram(const std::string& name) {
    for (const char* folder : {"/usr/libexec", "/usr/lib/xdg-desktop-portal"}) {
        const std::string path = std::string(folder) + "/" + name;
        if (::access(path.c_str(), X_OK) == 0) {
            return path;
        }
    }
    return "";
}

// A video source as a program on the portal's connection sees it.
struct SeenSource {
    std::string name;
    std::string description;
};

struct MainLoopDeleter {
    void operator()(pw_main_loop* loop) const { pw_main_loop_destroy(loop); }
};

// Every node on the PipeWire connection `fd` (PipeWire owns it from here) whose media.class is
// Video/Source and whose media.role is Camera, by id: what a browser's camera list is made of.
// Listens until `expected` have shown (or the time is up).
std::map<uint32_t, SeenSource> CamerasOn(int fd, size_t expected) {
    velmora::EnsurePipeWireInitialised();
    struct Listing {
        pw_main_loop* loop;
        std::map<uint32_t, SeenSource> cameras;
    };
    static const pw_registry_events registryEvents = [] {
        pw_registry_events e{};
        e.version = PW_VERSION_REGISTRY_EVENTS;
        e.global = [](void* data, uint32_t id, uint32_t, const char* type, uint32_t,
                      const spa_dict* props) {
            const auto text = [props](const char* key) {
                const char* value = props ? spa_dict_lookup(props, key) : nullptr;
                return std::string(value ? value : "");
            };
            if (std::string(type) == PW_TYPE_INTERFACE_Node &&
                text(PW_KEY_MEDIA_CLASS) == "Video/Source" && text(PW_KEY_MEDIA_ROLE) == "Camera") {
                static_cast<Listing*>(data)->cameras[id] = {text(PW_KEY_NODE_NAME),
                                                            text(PW_KEY_NODE_DESCRIPTION)};
            }
        };
        return e;
    }();
    static const pw_core_events coreEvents = [] {
        pw_core_events e{};
        e.version = PW_VERSION_CORE_EVENTS;
        e.done = [](void* data, uint32_t id, int) {
            if (id == PW_ID_CORE) {
                pw_main_loop_quit(static_cast<Listing*>(data)->loop);
            }
        };
        e.error = [](void* data, uint32_t, int, int, const char*) {
            pw_main_loop_quit(static_cast<Listing*>(data)->loop);
        };
        return e;
    }();
    std::unique_ptr<pw_main_loop, MainLoopDeleter> loop(pw_main_loop_new(nullptr));
    velmora::PwContext context(pw_context_new(pw_main_loop_get_loop(loop.get()), nullptr, 0));
    Listing listing{loop.get(), {}};
    if (pw_core* core = pw_context_connect_fd(context.get(), fd, nullptr, 0)) {
        velmora::PwCoreConnection connection(core, coreEvents, &listing);
        velmora::PwRegistry registry(core, registryEvents, &listing);
        // The session manager opens the connection to the cameras a moment after it is made:
        // like a browser, keep listening until they show.
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (listing.cameras.size() < expected && std::chrono::steady_clock::now() < deadline) {
            pw_loop_iterate(pw_main_loop_get_loop(loop.get()), 50);
        }
        // Then everything that is there to see.
        pw_core_sync(core, PW_ID_CORE, 0);
        pw_main_loop_run(loop.get());
    }
    return listing.cameras;
}

// A connection of the test to the session's bus, closed with it.
class PrivateBus {
public:
    explicit PrivateBus(const fs::path& socket)
        : m_connection(QDBusConnection::connectToBus(
              QString::fromStdString("unix:path=" + socket.string()), kConnectionName)) {}
    ~PrivateBus() { QDBusConnection::disconnectFromBus(kConnectionName); }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    QDBusConnection& Get() { return m_connection; }
    bool HasOwner(const char* name) {
        return m_connection.interface()->isServiceRegistered(name).value();
    }

private:
    static constexpr char kConnectionName[] = "camera-portal-test";
    QDBusConnection m_connection;
};

// A private PipeWire, the test's connection to its bus with the user's consent stored, and what
// it takes to run the real portal on that bus and to start velmorad on that PipeWire.
class CameraPortal : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_root.isValid());
        if (const auto missing = MissingProgram()) {
            GTEST_SKIP() << *missing << " is not installed (scripts/deps.sh installs it)";
        }
        if (PortalProgram("xdg-desktop-portal").empty()) {
            GTEST_SKIP() << "xdg-desktop-portal is not installed (scripts/deps.sh installs it)";
        }
        m_session = std::make_unique<PipeWireSession>(Folder() / "session");
        std::string why;
        ASSERT_TRUE(m_session->Start(&why)) << "the test's PipeWire could not start: " << why;
        // The test is a program of the session: its bus is the test's own.
        m_bus = std::make_unique<PrivateBus>(m_session->Runtime() / "bus");
        ASSERT_TRUE(m_bus->Get().isConnected()) << m_bus->Get().lastError().message().toStdString();
        // The permission store starts on the bus's demand, as in a desktop session.
        QDBusInterface permissionStore(kPermissionStore,
                                       "/org/freedesktop/impl/portal/PermissionStore",
                                       kPermissionStore, m_bus->Get());
        const QDBusMessage granted = permissionStore.call("SetPermission", "devices", true,
                                                          "camera", "", QStringList{"yes"});
        ASSERT_NE(granted.type(), QDBusMessage::ErrorMessage)
            << granted.errorMessage().toStdString();
    }

    void TearDown() override {
        if (m_daemon) {
            m_daemon->Signal(SIGTERM);
            m_daemon->WaitForExit(kPatience);
        }
    }

    fs::path Folder() const { return m_root.path().toStdString(); }

    void StartDaemon() {
        const fs::path stage = std::getenv("ZORVIK_STAGE_DIR");
        m_daemon = std::make_unique<CChildProcess>(
            (stage / "velmorad").string(), m_session->Session(),
            std::vector<std::string>{"--socket", (m_session->Runtime() / "velmorad").string(),
                                     "--source", "pattern", "--pipewire"});
        ASSERT_TRUE(
            PollUntil([&] { return !NodesNamed(*m_session, "Zorvik camera").empty(); }, kPatience))
            << "the node does not appear";
    }

    void StartPortal() {
        fs::create_directories(Folder() / "portals");
        std::ofstream(Folder() / "portals" / "test.portal")
            << "[portal]\nDBusName=org.freedesktop.impl.portal.desktop.zorvik_test\n"
            << "Interfaces=org.freedesktop.impl.portal.Access;\nUseIn=" << kDesktop << "\n";
        m_portal = std::make_unique<CChildProcess>(
            PortalProgram("xdg-desktop-portal"),
            m_session->Session({{"XDG_DESKTOP_PORTAL_DIR", (Folder() / "portals").string()},
                                {"XDG_CURRENT_DESKTOP", kDesktop}}),
            std::vector<std::string>{"--replace"});
        ASSERT_TRUE(PollUntil([&] { return m_bus->HasOwner(kPortal); }, kPatience))
            << "the portal does not start";
    }

    bool IsCameraPresent() {
        QDBusInterface camera(kPortal, kPortalPath, "org.freedesktop.portal.Camera", m_bus->Get());
        return camera.property("IsCameraPresent").toBool();
    }

    // The cameras that a program lists on the PipeWire connection the portal hands it, once
    // `expected` have shown (or the time is up).
    std::map<uint32_t, SeenSource> CamerasOfAProgram(size_t expected) {
        QDBusInterface camera(kPortal, kPortalPath, "org.freedesktop.portal.Camera", m_bus->Get());
        const QDBusReply<QDBusUnixFileDescriptor> remote =
            camera.call("OpenPipeWireRemote", QVariantMap{});
        EXPECT_TRUE(remote.isValid()) << remote.error().message().toStdString();
        if (!remote.isValid()) {
            return {};
        }
        return CamerasOn(::dup(remote.value().fileDescriptor()), expected);
    }

    QTemporaryDir m_root;
    std::unique_ptr<PipeWireSession> m_session;
    int m_argc = 0;
    QCoreApplication m_application{m_argc, nullptr};
    std::unique_ptr<PrivateBus> m_bus;
    std::unique_ptr<CChildProcess> m_portal;
    std::unique_ptr<CChildProcess> m_daemon;
};

TEST_F(CameraPortal, AProgramOfThePortalListsEveryNodeByADescriptionOfItsOwn) {
    StartDaemon();
    ASSERT_FALSE(HasFatalFailure());
    // One program already has a node of its own, so a free node stands beside the taken one.
    Consumer reader(*m_session, Folder() / "reader", "Zorvik camera", "I420", 640, 480, 100000);
    ASSERT_TRUE(PollUntil(
        [&] {
            const std::vector<GraphNode> nodes = NodesNamed(*m_session, "Zorvik camera");
            return nodes.size() == 2 && nodes[0].description == "Zorvik camera (in use)";
        },
        kPatience))
        << "the reader does not take a node of its own";
    StartPortal();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(PollUntil([&] { return IsCameraPresent(); }, kPatience))
        << "the portal sees no camera";

    // The list a browser shows: both nodes, each by a description of its own (the one it had when
    // it appeared; the newest node is the free one).
    std::multiset<std::string> descriptions;
    for (const auto& [id, source] : CamerasOfAProgram(2)) {
        EXPECT_EQ(source.name, "Zorvik camera");
        descriptions.insert(source.description);
    }
    EXPECT_EQ(descriptions, (std::multiset<std::string>{"Zorvik camera", "Zorvik camera (2)"}));
}

// The portal of Debian 12 (1.16) reads the graph's cameras once, when it starts: it answers
// IsCameraPresent from that list alone, whatever appears later, whoever publishes it. A program's
// own connection is another matter: on it the session manager shows every camera as it appears,
// so a node published after the portal started is listed all the same.
TEST_F(CameraPortal, AProgramListsANodeThatAppearedAfterThePortal) {
    StartPortal();
    ASSERT_FALSE(HasFatalFailure());
    StartDaemon();
    ASSERT_FALSE(HasFatalFailure());
    std::cout << "the portal's IsCameraPresent after the node appeared: "
              << (IsCameraPresent() ? "true" : "false (its list is the one it made at its start)")
              << "\n";
    const std::map<uint32_t, SeenSource> cameras = CamerasOfAProgram(1);
    ASSERT_EQ(cameras.size(), 1u);
    EXPECT_EQ(cameras.begin()->second.name, "Zorvik camera");
    EXPECT_EQ(cameras.begin()->second.description, "Zorvik camera");
}

}  // namespace

}  // namespace zorvik
