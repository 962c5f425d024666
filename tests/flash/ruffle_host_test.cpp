// The movie host on Ruffle in a real web page: the component's verification, the movie's
// pictures with their alpha, its frame loop, its ExternalInterface callbacks and resizing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "tests/flash/flash_test_support.h"
#include "zorvik/flash/ruffle_component.h"
#include "zorvik/flash/ruffle_host.h"

namespace zorvik {

namespace {

using flashtest::Describe;
using flashtest::PixelAt;
using flashtest::WaitFor;

// Premultiplied, red 255 at alpha 128 is stored as 255 * 128 / 255 = 128, so the red byte equals
// the alpha byte.
constexpr uint32_t kHalfRed = 0x80800000;  // red at alpha 128, premultiplied
constexpr uint32_t kGreen = 0xFF00FF00;
constexpr uint32_t kBlue = 0xFF0000FF;

// Copies the files directly inside `from`, not its subfolders. QFile::copy does not overwrite, so
// `to` must not hold files of the same names; the first copy that fails ends it with false.
bool CopyFolder(const QString& from, const QString& to) {
    QDir().mkpath(to);
    for (const QString& name : QDir(from).entryList(QDir::Files)) {
        if (!QFile::copy(from + "/" + name, to + "/" + name)) {
            return false;
        }
    }
    return true;
}

TEST(RuffleComponent, VerifiesOnlyWithEveryPinnedFileIntact) {
    flashtest::EnsureApplication();
    ASSERT_TRUE(VerifyRuffleFolder(flashtest::StagedComponent()))
        << "the staged component (scripts/deps.sh fetches it): "
        << flashtest::StagedComponent().toStdString();

    // Every case spoils a copy of its own in here, so the staged component stays intact for the
    // other tests.
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    struct Case {
        const char* name;
        std::function<void(const QString&)> spoil;
        bool verifies;
    };
    const Case cases[] = {
        {"intact copy", [](const QString&) {}, true},
        {"one byte changed",
         [](const QString& folder) {
             QFile file(folder + "/ruffle.js");
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             QByteArray first = file.read(1);
             // Flipping the lowest bit changes the content but leaves the file's length as it was,
             // so a comparison of names and sizes alone would not notice it.
             first[0] = static_cast<char>(first[0] ^ 1);
             // The read moved the position to 1; without going back the second byte would be
             // overwritten instead of the first.
             file.seek(0);
             file.write(first);
         },
         false},
        {"a wasm file missing",
         [](const QString& folder) {
             for (const QString& name : QDir(folder).entryList({"*.wasm"})) {
                 ASSERT_TRUE(QFile::remove(folder + "/" + name));
                 // One missing file must be enough to fail the verification, so the rest stay.
                 break;
             }
         },
         false},
        {"empty folder",
         [](const QString& folder) {
             for (const QString& name : QDir(folder).entryList(QDir::Files)) {
                 QFile::remove(folder + "/" + name);
             }
         },
         false},
    };
    int index = 0;
    for (const Case& c : cases) {
        const QString folder = temp.path() + "/" + QString::number(index++);
        ASSERT_TRUE(CopyFolder(flashtest::StagedComponent(), folder));
        c.spoil(folder);
        EXPECT_EQ(VerifyRuffleFolder(folder), c.verifies) << c.name;
    }
}

TEST(RuffleComponent, AHostWithoutComponentHasNoVersionAndCannotBeCreated) {
    flashtest::EnsureApplication();
    CRuffleHost missing(std::nullopt);
    EXPECT_EQ(missing.Version(), 0);
    EXPECT_THROW(missing.Create(320, 240), CNoFlashError);
    EXPECT_TRUE(missing.Grab().isNull());
    std::optional<std::string> answer;
    // No events are served between this call and the check below, so the callback must run inside
    // CallFunction for the test to pass.
    missing.CallFunction("<invoke name=\"show\"/>", [&](std::string text) { answer = text; });
    EXPECT_EQ(answer, std::optional<std::string>("")) << "answered at once, as failed";

    CRuffleHost present(flashtest::StagedComponent());
    // 32 << 16 is 0x200000, which also lies above the lower bound of 0x80000 checked next.
    EXPECT_EQ(present.Version(), 32 << 16);
    EXPECT_GE(present.Version(), 0x80000);
}

// Each test starts with a host of its own whose movie is already on screen at 320 x 240. SetUp
// returns only once the red rectangle is in a grabbed picture; if it never comes, the fatal
// assertion keeps the test body from running.
class RuffleHost : public testing::Test {
protected:
    void SetUp() override {
        flashtest::EnsureApplication();
        ASSERT_TRUE(VerifyRuffleFolder(flashtest::StagedComponent()));
        host = std::make_unique<CRuffleHost>(flashtest::StagedComponent());
        host->Create(320, 240);
        host->LoadMovie(flashtest::SignalMovie());
        ASSERT_TRUE(WaitFor([&] { return PixelAt(host->Grab(), 40, 60) == kHalfRed; }))
            << "the movie's red rectangle never appeared: "
            << Describe(PixelAt(host->Grab(), 40, 60));
    }
    // Hides the free function of the same name for the tests of this fixture, hence the qualified
    // call inside.
    std::string Call(const std::string& request) { return flashtest::Call(*host, request); }

    std::unique_ptr<CRuffleHost> host;
};

TEST_F(RuffleHost, PicturesKeepTheShapesColoursAndAlphaExactlyFittedAndTheLoopRuns) {
    const QImage picture = host->Grab();
    ASSERT_EQ(picture.size(), QSize(320, 240));
    EXPECT_EQ(picture.format(), QImage::Format_ARGB32_Premultiplied);
    // The movie is 160 x 120, the player twice that: the red half covers x < 160.
    for (const auto& [x, y] : {std::pair{2, 2}, {157, 120}, {80, 237}}) {
        // The points (157, 120) and (80, 237) lie close to the red half's right edge at 160 and
        // the bottom at 240, so a movie fitted a few pixels too small would fail here.
        EXPECT_EQ(PixelAt(picture, x, y), kHalfRed) << x << "," << y;
    }
    // The flag is hidden until show() is called; where nothing is drawn the page is transparent.
    for (const auto& [x, y] : {std::pair{240, 60}, {170, 10}, {310, 150}}) {
        // PixelAt also gives 0 outside a picture, but the size was asserted above, so here 0 means
        // a fully transparent pixel.
        EXPECT_EQ(PixelAt(picture, x, y), 0u) << x << "," << y;
    }
    // The blue square runs through four places (x 160..320, y 180..220) in a loop.
    std::set<int> places;
    // The square is looked for at the centre of each place: x = 180, 220, 260 and 300 at y = 200.
    // The set keeps what earlier grabs saw, since one picture shows a single moment.
    ASSERT_TRUE(WaitFor([&] {
        const QImage now = host->Grab();
        for (int place = 0; place < 4; ++place) {
            if (PixelAt(now, 160 + place * 40 + 20, 200) == kBlue) {
                places.insert(place);
            }
        }
        // Three of the four are enough, because grabs come at arbitrary moments and may miss one
        // place; a movie stuck on one frame never gets there.
        return places.size() >= 3;
    })) << "places seen: "
        << places.size();
}

TEST_F(RuffleHost, CallbacksAnswerInXmlAndChangeTheMovie) {
    std::string answer;
    // A picture on screen does not prove that the callbacks answer yet, so the call is repeated
    // while it comes back empty, which is how a failed call looks.
    ASSERT_TRUE(WaitFor([&] {
        answer = Call(
            "<invoke name=\"show\" returntype=\"xml\"><arguments><string>a &lt;b&gt; "
            "\xc3\xa9</string></arguments></invoke>");
        return !answer.empty();
    }));
    // The markup characters come back escaped and the accented letter as its two UTF-8 bytes, so
    // the text survives the way in and out.
    EXPECT_EQ(answer, "<string>shown a &lt;b&gt; \xc3\xa9</string>");
    EXPECT_TRUE(WaitFor([&] { return PixelAt(host->Grab(), 240, 60) == kGreen; }))
        << Describe(PixelAt(host->Grab(), 240, 60));
    EXPECT_EQ(PixelAt(host->Grab(), 40, 60), kHalfRed);

    EXPECT_EQ(Call("<invoke name=\"hide\" returntype=\"xml\"><arguments/></invoke>"),
              "<string>hidden</string>");
    // The pixel must return to fully transparent, not to black: the page's old picture has to be
    // cleared where the flag was.
    EXPECT_TRUE(WaitFor([&] { return PixelAt(host->Grab(), 240, 60) == 0; }));
    // show and hide make 2. The count of 3 further down adds only quiet, so neither count itself
    // nor the failed requests raise it.
    EXPECT_EQ(Call("<invoke name=\"count\" returntype=\"xml\"></invoke>"), "<number>2</number>");

    // Failed calls: no answer, an unknown function, a method of the player that is no callback,
    // requests that are no <invoke>.
    for (const char* request :
         {"<invoke name=\"quiet\" returntype=\"xml\"><arguments/></invoke>",
          "<invoke name=\"nosuch\" returntype=\"xml\"><arguments/></invoke>",
          "<invoke name=\"pause\" returntype=\"xml\"><arguments/></invoke>",
          "<invoke returntype=\"xml\"/>", "<call name=\"show\"/>", "<invoke name=\"show\"", ""}) {
        EXPECT_EQ(Call(request), "") << request;
    }
    EXPECT_EQ(Call("<invoke name=\"count\" returntype=\"xml\"></invoke>"), "<number>3</number>")
        << "quiet() ran; pause was never called as a callback";
}

// The categories of what reached the program's message handler while a movie played (from any
// thread).
std::mutex g_categoriesLock;
std::vector<std::string> g_categories;

// Takes the place of the program's handler and passes nothing on, so messages are only recorded
// while it is installed. A context without a category is kept as an empty string, since a
// std::string must not be built from null.
void KeepCategory(QtMsgType, const QMessageLogContext& context, const QString&) {
    std::lock_guard lock(g_categoriesLock);
    g_categories.emplace_back(context.category ? context.category : "");
}

TEST(RuffleHostConsole, ThePlayersNotesStayOffTheProgramsOutput) {
    flashtest::EnsureApplication();
    CRuffleHost host(flashtest::StagedComponent());
    host.Create(320, 240);
    const QtMessageHandler previous = qInstallMessageHandler(KeepCategory);
    host.LoadMovie(flashtest::SignalMovie());
    // The player notes that the page may not start its audio as soon as the movie runs.
    const bool shown = WaitFor([&] { return PixelAt(host.Grab(), 40, 60) == kHalfRed; });
    // Goes on serving events for half a second after the first picture, so that notes which come
    // late still meet the recording handler.
    QTest::qWait(500);
    // The old handler goes back before the assertion, which would otherwise leave the recording
    // one installed when it fails.
    qInstallMessageHandler(previous);
    ASSERT_TRUE(shown);
    std::lock_guard lock(g_categoriesLock);
    // Qt WebEngine logs a page's console messages under the category "js" unless the page handles
    // them itself.
    EXPECT_EQ(std::count(g_categories.begin(), g_categories.end(), "js"), 0);
}

TEST(RuffleHostOnADisplay, NoWindowComesOnTheDesktop) {
    // Each test runs in a process of its own under ctest: this one takes the display server,
    // where Qt WebEngine draws through OpenGL (the sanitizer run turns that off).
    if (qgetenv("QT_XCB_GL_INTEGRATION") == "none") {
        GTEST_SKIP() << "Qt WebEngine draws nothing on a display server without OpenGL";
    }
    // Qt picks its platform when the application object is constructed, so the variable has an
    // effect only before that; with an application already running the test can only check what it
    // got.
    if (!QApplication::instance() && std::getenv("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    flashtest::EnsureApplication();
    if (QGuiApplication::platformName() != "xcb") {
        GTEST_SKIP() << "needs a display server, and the test to itself";
    }
    CRuffleHost host(flashtest::StagedComponent());
    host.Create(320, 240);
    host.LoadMovie(flashtest::SignalMovie());
    // Waiting for the picture first gives the check below its meaning: by then the page has really
    // drawn, so hidden windows are not just windows still to come.
    ASSERT_TRUE(WaitFor([&] { return PixelAt(host.Grab(), 40, 60) == kHalfRed; }))
        << Describe(PixelAt(host.Grab(), 40, 60));
    // The movie plays, yet none of the page's windows is mapped.
    for (const QWindow* window : QGuiApplication::topLevelWindows()) {
        EXPECT_FALSE(window->isVisible()) << window->objectName().toStdString();
    }
}

TEST_F(RuffleHost, ResizingRefitsTheMovie) {
    host->Resize(200, 100);
    ASSERT_TRUE(WaitFor([&] {
        // The red half ends at the movie's middle, which is x = 100 of 200 whether the movie is
        // centred or stretched, so 95 and 105 lie on either side of it. At the old size the edge
        // was at 160 and (105, 20) was red. The flag there stays hidden, as this test never calls
        // show().
        const QImage now = host->Grab();
        return now.size() == QSize(200, 100) && PixelAt(now, 95, 50) == kHalfRed &&
               PixelAt(now, 105, 20) == 0;
    })) << Describe(PixelAt(host->Grab(), 95, 50))
        << " " << Describe(PixelAt(host->Grab(), 105, 20));
}

}  // namespace

}  // namespace zorvik
