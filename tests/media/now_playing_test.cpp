// The now-playing text from real players: mpv with its MPRIS plugin on a private session bus
// (playing, paused, frozen, beside a player that never answers, no bus at all), and window titles
// on a private X server, with and without a window manager.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QVariantMap>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/media/media_test_support.h"
#include "tests/media/poll_wait.h"
#include "zorvik/media/mpris_text.h"
#include "zorvik/media/now_playing.h"

// Texts in failure messages.
void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

using namespace std::chrono_literals;
using mediatest::CMpvPlayer;
using mediatest::CPrivateBus;
using mediatest::CPrivateDisplay;
using mediatest::CSilentPlayer;
using mediatest::CTestWindow;
using mediatest::Eventually;
using zorvik::CNowPlaying;

// A frame's question, as a script asks it each frame.
QString Ask(CNowPlaying& nowPlaying) {
    return nowPlaying.GetNowPlaying();
}

// Asks again every 2 ms for up to 60 s and stops at the first match, so it shows that the text was
// reached, not that it stays. The repeated asking also matters in itself: the poller's run ends
// after a quiet cycle without requests.
bool SettlesOn(CNowPlaying& nowPlaying, const QString& expected) {
    return Eventually([&] { return Ask(nowPlaying) == expected; }, 60s);
}

// Times short enough that a changed player shows up soon. Tests that measure a wait raise one
// limit on their own copy, so that half of it stays well above ordinary scheduling delays.
zorvik::NowPlayingTimes QuickTimes() {
    zorvik::NowPlayingTimes times;
    times.cycle = 50ms;
    times.busTimeout = 1000ms;
    times.windowTimeout = 2000ms;
    return times;
}

// Needs neither bus nor player: the text is built from the metadata map and the player name passed
// in.
TEST(MprisTrackText, ArtistTitleAlbumAndPlayerInOrder) {
    struct Case {
        const char* name;
        QVariantMap metadata;
        const char* text;
    };
    const QStringList artists{QStringLiteral("Anna Vek"), QStringLiteral("Bo Lind")};
    // Pieces are joined with " - ", and a separator goes in once some text stands before it. An
    // empty title after an artist therefore gives "Anna Vek" + " - " + "" + " - " + "Polar" + " -
    // mpv", with two spaces between the dashes, while an empty artist list at the start leaves no
    // trace.
    const std::vector<Case> cases = {
        {"all three",
         {{"xesam:artist", QStringList{"Anna Vek"}},
          {"xesam:title", "Nordlicht"},
          {"xesam:album", "Polar"}},
         "Anna Vek - Nordlicht - Polar - mpv"},
        {"several artists",
         {{"xesam:artist", artists}, {"xesam:title", "Duet"}},
         "Anna Vek, Bo Lind - Duet - mpv"},
        {"title alone", {{"xesam:title", "Nordlicht"}}, "Nordlicht - mpv"},
        {"empty artist first brings no separator",
         {{"xesam:artist", QStringList{}}, {"xesam:title", "Nordlicht"}},
         "Nordlicht - mpv"},
        {"empty title after text keeps its separator",
         {{"xesam:artist", QStringList{"Anna Vek"}}, {"xesam:title", ""}, {"xesam:album", "Polar"}},
         "Anna Vek -  - Polar - mpv"},
        {"artist given as a plain text", {{"xesam:artist", "Anna Vek"}}, "Anna Vek - mpv"},
        {"value of another type is missing",
         {{"xesam:artist", 5}, {"xesam:title", "Nordlicht"}},
         "Nordlicht - mpv"},
        {"nothing known", {{"xesam:url", "file:///x.ogg"}}, ""},
        {"nothing at all", {}, ""},
    };
    for (const Case& c : cases) {
        // The player name is added only to a text that has something in it: metadata with nothing
        // but xesam:url gives an empty text, not "mpv".
        EXPECT_EQ(zorvik::MprisTrackText(c.metadata, QStringLiteral("mpv")),
                  QString::fromUtf8(c.text))
            << c.name;
    }
}

class NowPlayingOnBus : public testing::Test {
protected:
    void SetUp() override {
        qunsetenv("DISPLAY");  // the window steps find nothing
        // A fatal failure in SetUp makes gtest skip the test body, so no player is started without
        // a bus.
        ASSERT_TRUE(bus.Running()) << "dbus-daemon did not start";
    }
    // As a fixture member the bus is up before SetUp and outlives the locals of the test body.
    // CMpvPlayer keeps a reference to it, so players must be gone first.
    CPrivateBus bus;
};

// One CNowPlaying lives through the whole sequence, so each step checks a change from the text
// before it, not a fresh start.
TEST_F(NowPlayingOnBus, PlayingPausedAndGone) {
    CNowPlaying nowPlaying(QuickTimes());
    EXPECT_EQ(Ask(nowPlaying), QString()) << "no player yet";
    // Held by pointer so that the player can be ended in the middle of the test while the bus and
    // nowPlaying live on.
    auto player = std::make_unique<CMpvPlayer>(
        bus, mediatest::TrackTags{QStringLiteral("Anna Vek"), QStringLiteral("Nordlicht"),
                                  QStringLiteral("Polar")});
    ASSERT_TRUE(player->WaitUntilPlaying()) << player->Error().toStdString();
    EXPECT_TRUE(SettlesOn(nowPlaying, QStringLiteral("Anna Vek - Nordlicht - Polar - mpv")));

    ASSERT_TRUE(player->Pause());
    // An empty text proves something here because the track was expected just before; on a new
    // object the first empty answer would match at once.
    EXPECT_TRUE(SettlesOn(nowPlaying, QString())) << "a paused player reports nothing";
    ASSERT_TRUE(player->Play());
    EXPECT_TRUE(SettlesOn(nowPlaying, QStringLiteral("Anna Vek - Nordlicht - Polar - mpv")));

    player.reset();
    EXPECT_TRUE(SettlesOn(nowPlaying, QString())) << "the player has gone";
}

TEST_F(NowPlayingOnBus, TitleOnlyTrack) {
    CNowPlaying nowPlaying(QuickTimes());
    // Empty artist and album leave those tags out of the file, so the text must start with the
    // title and carry no stray separators.
    CMpvPlayer player(bus, {QString(), QStringLiteral("Nordlicht"), QString()});
    ASSERT_TRUE(player.WaitUntilPlaying()) << player.Error().toStdString();
    EXPECT_TRUE(SettlesOn(nowPlaying, QStringLiteral("Nordlicht - mpv")));
}

// A frozen player answers nothing on the bus: the frame's question still returns at once, the
// player reports nothing after the time limit, and it is heard again once it answers.
TEST_F(NowPlayingOnBus, FrozenPlayerNeverStallsTheFrame) {
    zorvik::NowPlayingTimes times = QuickTimes();
    // Sets the scale for the check below: a question that waited out the bus would take about 3000
    // ms, twice the 1500 ms allowed.
    times.busTimeout = 3000ms;
    CNowPlaying nowPlaying(times);
    CMpvPlayer player(
        bus, {QStringLiteral("Anna Vek"), QStringLiteral("Nordlicht"), QStringLiteral("Polar")});
    ASSERT_TRUE(player.WaitUntilPlaying()) << player.Error().toStdString();
    // Fatal on failure, because a text that was still empty before the freeze would end the timing
    // loop on its first pass and prove nothing.
    ASSERT_TRUE(SettlesOn(nowPlaying, QStringLiteral("Anna Vek - Nordlicht - Polar - mpv")));

    player.Freeze();
    auto longest = std::chrono::steady_clock::duration::zero();
    // Keeps asking like a script's frames until the track disappears, and remembers the slowest
    // question. The clock runs around Ask alone, so the 2 ms sleeps between passes don't count.
    const bool quiet = Eventually(
        [&] {
            const auto before = std::chrono::steady_clock::now();
            const QString text = Ask(nowPlaying);
            longest = std::max(longest, std::chrono::steady_clock::now() - before);
            return text.isEmpty();
        },
        60s);
    // Thawed before the checks, since WaitUntilPlaying below needs a player that answers.
    player.Thaw();
    EXPECT_TRUE(quiet) << "the frozen player still reported its track";
    EXPECT_LT(longest, times.busTimeout / 2) << "a frame waited for the bus";
    ASSERT_TRUE(player.WaitUntilPlaying()) << "mpv did not come back";
    EXPECT_TRUE(SettlesOn(nowPlaying, QStringLiteral("Anna Vek - Nordlicht - Polar - mpv")))
        << "last text: " << Ask(nowPlaying).toStdString();
}

// A player whose name comes first never answers: each cycle waits for it only up to the time
// limit, then the next player is asked.
TEST_F(NowPlayingOnBus, SilentPlayerBeforeARealOne) {
    // The silent service is ready before mpv starts, and its name also sorts ahead of mpv's, so it
    // comes first by arrival as well as by name.
    CSilentPlayer silent(bus, QStringLiteral("aaa_silent"));
    ASSERT_TRUE(silent.Ready());
    zorvik::NowPlayingTimes times = QuickTimes();
    // Each cycle loses up to this long on the silent player before mpv gets its turn; 300 ms
    // instead of 1000 ms keeps the cycles short.
    times.busTimeout = 300ms;
    CNowPlaying nowPlaying(times);
    CMpvPlayer player(
        bus, {QStringLiteral("Anna Vek"), QStringLiteral("Nordlicht"), QStringLiteral("Polar")});
    ASSERT_TRUE(player.WaitUntilPlaying()) << player.Error().toStdString();
    EXPECT_TRUE(SettlesOn(nowPlaying, QStringLiteral("Anna Vek - Nordlicht - Polar - mpv")));
}

TEST(NowPlayingWithoutBus, NoSessionBusReportsNothing) {
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("DISPLAY");
    // Clearing the bus address is not enough: D-Bus clients may fall back to a socket in
    // XDG_RUNTIME_DIR and reach the user's real session bus. The old value is kept for the end of
    // the test.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", "/nonexistent-runtime-folder");
    CNowPlaying nowPlaying(QuickTimes());
    EXPECT_EQ(Ask(nowPlaying), QString());
    // The first answer could be empty just because the poller has not finished yet. Two cycles
    // make sure the missing bus was really tried, and the text is checked on each pass meanwhile.
    EXPECT_TRUE(Eventually([&] {
        EXPECT_EQ(Ask(nowPlaying), QString());
        return nowPlaying.Poller().Cycles() >= 2;
    }));
    EXPECT_EQ(Ask(nowPlaying), QString());
    qputenv("XDG_RUNTIME_DIR", runtime);
}

class NowPlayingFromWindows : public testing::Test {
protected:
    void SetUp() override {
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("XDG_RUNTIME_DIR", "/nonexistent-runtime-folder");  // no bus: MPRIS finds nothing
        ASSERT_TRUE(display.Running()) << "Xvfb did not start";
    }
    // Starts before SetUp and ends after the test body, so the windows a test makes are destroyed
    // while their server still runs.
    CPrivateDisplay display;
};

TEST_F(NowPlayingFromWindows, PlayerTitlesInTheirOrder) {
    struct WindowSpec {
        const char* instance;
        const char* windowClass;
        QString title;
    };
    struct Case {
        const char* name;
        std::vector<WindowSpec> windows;
        QString text;
    };
    const QString vlcPlaying = QStringLiteral("Anna Vek - Nordlicht - VLC media player");
    const QString audacious = QStringLiteral("Nordlicht - Anna Vek - Audacious");
    // Longer than the cut: of 300 characters, the first 249 must come back.
    const QString longTitle = QString(300, QLatin1Char('x'));
    // The expected order is vlc, then audacious, whichever window was made first. An idle vlc,
    // recognised by its exact title, passes the choice on: "VLC media player" beside a playing
    // audacious gives the audacious title, but "vlc media player" counts as a title of its own.
    const std::vector<Case> cases = {
        {"no player", {{"xterm", "XTerm", QStringLiteral("shell")}}, QString()},
        {"vlc playing", {{"vlc", "vlc", vlcPlaying}}, vlcPlaying},
        {"vlc idle", {{"vlc", "vlc", QStringLiteral("VLC media player")}}, QString()},
        {"vlc idle title compared exactly",
         {{"vlc", "vlc", QStringLiteral("vlc media player")}},
         QStringLiteral("vlc media player")},
        {"vlc idle, audacious decides",
         {{"vlc", "vlc", QStringLiteral("VLC media player")},
          {"audacious", "Audacious", audacious}},
         audacious},
        {"vlc comes first",
         {{"audacious", "Audacious", audacious}, {"vlc", "vlc", vlcPlaying}},
         vlcPlaying},
        {"audacious paused",
         {{"audacious", "Audacious", QStringLiteral("Nordlicht [Paused] - Audacious")}},
         QString()},
        {"audacious stopped",
         {{"audacious", "Audacious", QStringLiteral("Audacious [Stopped]")}},
         QString()},
        {"paused compared case-sensitively",
         {{"audacious", "Audacious", QStringLiteral("Nordlicht [paused]")}},
         QStringLiteral("Nordlicht [paused]")},
        {"class matched by its class name", {{"player-main", "audacious", audacious}}, audacious},
        {"long title cut to 249 units", {{"vlc", "vlc", longTitle}}, longTitle.left(249)},
        {"untitled window", {{"vlc", "vlc", QString()}}, QString()},
        {"non-ASCII title",
         {{"vlc", "vlc", QStringLiteral("Björk – Jóga ♪")}},
         QStringLiteral("Björk – Jóga ♪")},
    };
    for (const Case& c : cases) {
        // Declared inside the loop so that a case's windows are gone before the next case makes
        // its own; a leftover vlc window would win over a later audacious one.
        std::vector<std::unique_ptr<CTestWindow>> windows;
        for (const WindowSpec& w : c.windows) {
            windows.push_back(std::make_unique<CTestWindow>(
                QString::fromLatin1(w.instance), QString::fromLatin1(w.windowClass), w.title));
            ASSERT_TRUE(windows.back()->Made()) << c.name;
        }
        CNowPlaying nowPlaying(QuickTimes());
        // Asked once, without waiting: unlike a bus answer, a window title has to be there on the
        // very first question.
        EXPECT_EQ(Ask(nowPlaying), c.text) << c.name;
    }
}

TEST_F(NowPlayingFromWindows, TitleInWmNameOnly) {
    // The é exists in Latin-1, so WM_NAME can carry it; the window has no _NET_WM_NAME, and the
    // title must still come back undamaged.
    CTestWindow window(QStringLiteral("vlc"), QStringLiteral("vlc"),
                       QStringLiteral("Caf\u00e9 - VLC media player"),
                       CTestWindow::TitleForm::kWmNameOnly);
    ASSERT_TRUE(window.Made());
    CNowPlaying nowPlaying(QuickTimes());
    EXPECT_EQ(Ask(nowPlaying), QStringLiteral("Caf\u00e9 - VLC media player"));
}

// With a window manager the players' windows are no longer children of the root window: the
// manager's stacking list finds them.
TEST_F(NowPlayingFromWindows, UnderAWindowManager) {
    QProcess openbox;
    openbox.setStandardOutputFile(QProcess::nullDevice());
    openbox.setStandardErrorFile(QProcess::nullDevice());
    openbox.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    ASSERT_TRUE(openbox.waitForStarted(30000));
    CNowPlaying nowPlaying(QuickTimes());
    const QString title = QStringLiteral("Anna Vek - Nordlicht - VLC media player");
    // openbox may take over the screen after the window is made: the window is made once it has.
    bool managed = Eventually([&] {
        // A window manager sets this property on the root window, and xprop prints "window id"
        // once it is there. A probe that fails or runs out of time lacks those words, so the next
        // pass tries again.
        QProcess probe;
        probe.start(QStringLiteral("xprop"),
                    {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
        probe.waitForFinished(10000);
        return probe.readAllStandardOutput().contains("window id");
    });
    ASSERT_TRUE(managed) << "openbox did not start managing the screen";
    CTestWindow window(QStringLiteral("vlc"), QStringLiteral("vlc"), title);
    ASSERT_TRUE(window.Made());
    // Waits instead of asking once, because the manager takes over a new window and updates its
    // list some time after the window is made.
    EXPECT_TRUE(SettlesOn(nowPlaying, title));
    // Ended here, while the fixture's X server is still up.
    openbox.kill();
    openbox.waitForFinished(30000);
}

// An X server that stops answering: one lookup gives up after its time limit, the next ones find
// nothing without waiting, and the windows are found again once the server answers.
TEST_F(NowPlayingFromWindows, FrozenServerCostsOneTimeLimit) {
    const QString title = QStringLiteral("Anna Vek - Nordlicht - VLC media player");
    CTestWindow window(QStringLiteral("vlc"), QStringLiteral("vlc"), title);
    ASSERT_TRUE(window.Made());
    zorvik::NowPlayingTimes times = QuickTimes();
    times.windowTimeout = 3000ms;
    CNowPlaying nowPlaying(times);
    // Shows that the lookup works before the freeze, so the empty texts afterwards come from the
    // frozen server.
    ASSERT_EQ(Ask(nowPlaying), title);
    display.Freeze();
    // Puts the answer into `text` and returns how long the question took.
    const auto timed = [&](QString& text) {
        const auto before = std::chrono::steady_clock::now();
        text = Ask(nowPlaying);
        return std::chrono::steady_clock::now() - before;
    };
    QString first, second;
    const auto firstWait = timed(first);
    const auto secondWait = timed(second);
    // The server runs again before the checks, as the last one needs its answers.
    display.Thaw();
    EXPECT_EQ(first, QString());
    EXPECT_EQ(second, QString());
    // A loose bound that shows the first lookup ends at all; the strict one is for the second,
    // which must take under 1500 ms, half the window limit.
    EXPECT_LT(firstWait, 30s);
    EXPECT_LT(secondWait, times.windowTimeout / 2) << "a second lookup waited for the server";
    EXPECT_TRUE(SettlesOn(nowPlaying, title));
}

TEST(NowPlayingWithoutDisplay, NoDisplayOrADeadOneReportsNothing) {
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("XDG_RUNTIME_DIR", "/nonexistent-runtime-folder");
    // A display number such as :9999 is well formed, but the test starts no server for it.
    for (const char* display : {"", ":9999"}) {
        qputenv("DISPLAY", display);
        CNowPlaying nowPlaying(QuickTimes());
        EXPECT_EQ(Ask(nowPlaying), QString()) << display;
        // The second question comes after a failed lookup and must be just as empty.
        EXPECT_EQ(Ask(nowPlaying), QString()) << display;
    }
}

}  // namespace
