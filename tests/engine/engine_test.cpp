// The engine's command handlers driven directly (the engine thread is not started, so the test
// thread plays it): the scripts set, the readers, the world's start and release, the draw step.
#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <sstream>

#include "test_frame.h"
#include "test_world.h"
#include "zorvik/engine/movique.h"

namespace zorvik {

namespace {

using Calls = std::vector<std::string>;

// A handler's effect is complete when its call returns, and a failed draw surfaces as an
// exception. Two numberings meet in these tests: engine reader ids count from 0, while the numbers
// in the call log come from the test world and count from 1.
class EngineCore : public testing::Test {
protected:
    void SetUp() override {
        // Installed before the engine exists, because MakeTestWorld looks the script up at the
        // moment the engine asks for a world and returns null when none is set.
        UseTestWorld(&script);
        engine = std::make_unique<CMovique>(&MakeTestWorld, EngineCallbacks{}, failures);
    }
    void TearDown() override {
        // The engine goes first: the readers of a world that is still up write their release into
        // `script` as they are destroyed.
        engine = nullptr;
        UseTestWorld(nullptr);
    }
    uint32_t AddReader() {
        // A marker no test expects as an id, so a handler that leaves the slot unwritten fails the
        // comparison instead of passing as reader 0.
        uint32_t id = 0xDEADBEEF;
        engine->AddReader(&id);
        return id;
    }
    // Draws `frame` for `readerId` and returns the failure text, or "" when it drew.
    std::string DrawFails(TestFrame& frame, uint32_t readerId) {
        try {
            // With no engine thread in between, the exception reaches the caller. On the running
            // engine the same failure would end up in the failure stream instead.
            engine->Draw(frame.Args(readerId));
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    }

    // Declared ahead of the engine so that it is destroyed after it, since members are destroyed
    // in reverse order.
    TestWorldScript script;
    std::ostringstream failures;
    std::unique_ptr<CMovique> engine;
};

TEST_F(EngineCore, ScriptStartedBeforeAnyReaderWaitsForTheFirstReader) {
    // Without a reader the script is only remembered: the engine counts as active, but no world is
    // made.
    engine->LoadScript("a.py");
    EXPECT_TRUE(script.Calls().empty());
    EXPECT_TRUE(engine->IsActive());
    EXPECT_FALSE(engine->IsWorldReady());

    EXPECT_EQ(AddReader(), 0u);
    // The world gets its reader before the script is loaded, and a restart keeps the same order.
    EXPECT_EQ(script.Calls(), (Calls{"start", "add_reader 1", "load a.py"}));
    EXPECT_TRUE(engine->IsWorldReady());
}

TEST_F(EngineCore, WithoutScriptsReadersNeverStartTheWorldAndFramesPassUnchanged) {
    EXPECT_EQ(AddReader(), 0u);
    EXPECT_EQ(AddReader(), 1u);
    TestFrame frame;
    EXPECT_EQ(DrawFails(frame, 1), "");
    // The output payload starts filled with 0xEE, so equality with the picture proves that the
    // engine copied it and did not merely leave the output alone.
    EXPECT_EQ(frame.output, frame.picture);
    engine->RemoveReader(0);
    EXPECT_FALSE(engine->HasReader(0));
    EXPECT_TRUE(engine->HasReader(1));
    EXPECT_TRUE(script.Calls().empty());
    EXPECT_FALSE(engine->IsActive());
}

TEST_F(EngineCore, ReadersAddedAndRemovedKeepTheWorldWhileOneIsServed) {
    engine->LoadScript("a.py");
    EXPECT_EQ(AddReader(), 0u);
    EXPECT_EQ(AddReader(), 1u);
    engine->RemoveReader(0);
    engine->RemoveReader(7);  // unknown: nothing happens
    EXPECT_TRUE(engine->IsWorldReady());
    EXPECT_FALSE(engine->HasReader(0));

    // Removing the last reader releases the world but keeps the script set, which is what lets a
    // later reader restart it.
    engine->RemoveReader(1);
    EXPECT_FALSE(engine->IsWorldReady());
    EXPECT_TRUE(engine->IsActive());  // the script is still started

    // The next reader brings the world back and registers the script again.
    EXPECT_EQ(AddReader(), 2u);
    // Reader 0 is the world's number 1 and reader 1 its number 2. The new world continues with 3
    // because the counter lives in the TestWorldScript, not in the world. For each reader,
    // remove_reader comes before the release of its object.
    EXPECT_EQ(script.Calls(), (Calls{"start", "add_reader 1", "load a.py", "add_reader 2",
                                     "remove_reader 1", "release 1", "remove_reader 2", "release 2",
                                     "start", "add_reader 3", "load a.py"}));
}

TEST_F(EngineCore, FailingScriptIsForgottenAndNotLoadedAgain) {
    script.failingScripts = {"bad.py"};
    engine->LoadScript("bad.py");
    engine->LoadScript("good.py");
    // Both scripts are loaded only now, when the first reader starts the world. The error in
    // bad.py removes that script alone, and good.py is still loaded after it.
    AddReader();
    EXPECT_EQ(engine->Scripts(), (std::set<std::string>{"good.py"}));

    // Forces a world restart, which loads whatever is still in the set. A second "load bad.py" in
    // the log would mean the failed script had been kept.
    engine->RemoveReader(0);
    AddReader();
    EXPECT_EQ(script.Calls(),
              (Calls{"start", "add_reader 1", "load bad.py", "load good.py", "remove_reader 1",
                     "release 1", "start", "add_reader 2", "load good.py"}));
}

TEST_F(EngineCore, ScriptThatEndsOnItsOwnReleasesTheWorldAfterTheFrame) {
    engine->LoadScript("a.py");
    AddReader();
    TestFrame frame;
    // The world is asked after the draw, so this frame is still drawn. The answer "no" then
    // empties the script set and releases the world.
    script.scriptsActive = false;
    EXPECT_EQ(DrawFails(frame, 0), "");
    EXPECT_TRUE(engine->Scripts().empty());
    EXPECT_FALSE(engine->IsWorldReady());
    EXPECT_FALSE(engine->IsActive());

    script.scriptsActive = true;
    // Reader 0 was never removed, so loading a script starts a new world at once, without waiting
    // for another reader. It gets the world number 2.
    engine->LoadScript("a.py");
    EXPECT_TRUE(engine->IsWorldReady());
    EXPECT_EQ(script.Calls(),
              (Calls{"start", "add_reader 1", "load a.py", "draw 1", "is_scripts_active",
                     "remove_reader 1", "release 1", "start", "add_reader 2", "load a.py"}));
}

TEST_F(EngineCore, ShutdownScriptStopsItAndLeavesTheReleaseToTheNextFrame) {
    engine->LoadScript("a.py");
    AddReader();
    engine->ShutdownScript("a.py");
    // A script that is not in the set is not passed on to the world, which is why the log below
    // has only one shutdown entry.
    engine->ShutdownScript("never-started.py");
    EXPECT_TRUE(engine->Scripts().empty());
    EXPECT_TRUE(engine->IsWorldReady());
    TestFrame frame;
    // The release depends on the world's answer and not on the empty script set: scriptsActive is
    // still true here, so the world survives the frame.
    EXPECT_EQ(DrawFails(frame, 0), "");
    EXPECT_TRUE(engine->IsWorldReady());  // the world says a script is still active
    EXPECT_EQ(script.Calls(), (Calls{"start", "add_reader 1", "load a.py", "shutdown a.py",
                                     "draw 1", "is_scripts_active"}));
}

TEST_F(EngineCore, ReaderWithoutWorldObjectCannotBeDrawn) {
    engine->LoadScript("a.py");
    AddReader();
    // Stays set for the rest of the test, so it also hits the add_reader call made during the
    // later world start.
    script.failAddReader = true;
    EXPECT_EQ(AddReader(), 1u);  // while the world is up, a failed add_reader drops the entry
    EXPECT_FALSE(engine->HasReader(1));
    TestFrame frame;
    EXPECT_EQ(DrawFails(frame, 1), "ERROR CMovique::_Draw() _DRAW(): Reader index out of range.");
    // Even a refused draw leaves the filtered picture in the output, so the caller gets a usable
    // frame.
    EXPECT_EQ(frame.output, frame.picture);

    // On a later start the entry stays, without a world object.
    engine->RemoveReader(0);
    // Gets id 2, because the failed reader used up id 1. This call starts a new world, and there a
    // failed add_reader keeps the entry, so drawing it fails with a different text from that of an
    // unknown id.
    AddReader();
    EXPECT_TRUE(engine->HasReader(2));
    EXPECT_FALSE(engine->ReaderHasWorldObject(2));
    TestFrame second;
    EXPECT_EQ(DrawFails(second, 2),
              "The engine cannot draw the frame: its reader has no world object.");
    EXPECT_EQ(second.output, second.picture);
}

TEST_F(EngineCore, WorldThatCannotStartLeavesFramesAsTheFiltersMadeThem) {
    script.failStart = true;
    engine->LoadScript("a.py");
    AddReader();
    AddReader();  // a second trigger tries again
    // The test world records "start" before it throws, so both attempts show. No add_reader or
    // load follows a failed start.
    EXPECT_EQ(script.Calls(), (Calls{"start", "start"}));
    EXPECT_TRUE(engine->IsActive());
    TestFrame frame;
    EXPECT_EQ(DrawFails(frame, 0), "");
    EXPECT_EQ(frame.output, frame.picture);
    // Two failed starts with the same text leave one line in the stream, so a world that keeps
    // failing does not fill it with repeats.
    EXPECT_EQ(failures.str(), "zorvik: ImportError: No module named world\n");

    // Without any world at all the same holds.
    std::ostringstream noWorldFailures;
    // A null factory must behave like a failing start: the engine still takes scripts and readers,
    // and frames pass through.
    auto worldless = std::make_unique<CMovique>(nullptr, EngineCallbacks{}, noWorldFailures);
    worldless->LoadScript("a.py");
    uint32_t id = 0;
    worldless->AddReader(&id);
    TestFrame other;
    worldless->Draw(other.Args(id));
    EXPECT_EQ(other.output, other.picture);
    EXPECT_NE(noWorldFailures.str().find("No script world"), std::string::npos);
}

TEST_F(EngineCore, DrawWritesTheOutputPictureAndFreesThePictures) {
    engine->LoadScript("a.py");
    AddReader();
    TestFrame frame;
    // QRect takes x, y, width and height, so this covers columns 1 to 3 and rows 2 to 3 of the 8 x
    // 6 frame.
    script.paintRect = QRect(1, 2, 3, 2);
    EXPECT_EQ(DrawFails(frame, 0), "");
    for (uint32_t y = 0; y < frame.format.height; ++y) {
        for (uint32_t x = 0; x < frame.format.width; ++x) {
            const bool painted = x >= 1 && x < 4 && y >= 2 && y < 4;
            // PixelAt puts blue in the lowest byte and red in the third, so the red paint reads
            // 0xFF0000. Everything outside the rectangle is the black that scaleBuffer made.
            EXPECT_EQ(frame.PixelAt(frame.output, x, y), painted ? 0xFF0000u : 0u) << x << "," << y;
        }
    }
    // The canvas pictures live only for one draw step. Code that needs them has to use or copy
    // them while the draw runs.
    EXPECT_TRUE(engine->Canvas().frameImage.isNull());
    EXPECT_TRUE(engine->Canvas().work.isNull());
    EXPECT_TRUE(engine->Canvas().output.isNull());
}

TEST_F(EngineCore, FailedDrawLeavesTheFilteredPictureAndKeepsTheWorld) {
    struct Case {
        std::string drawFailure;
        bool drawMakesOutput;
        std::string text;
    };
    // In the first case the world throws before it reaches the zoom step, so its drawMakesOutput
    // has no effect. In the second the world returns normally, and the engine itself refuses the
    // missing output.
    const Case cases[] = {
        {"NameError: name 'x' is not defined", true, "NameError: name 'x' is not defined"},
        {"", false, "The engine cannot draw the frame: the world made no output picture."},
    };
    engine->LoadScript("a.py");
    AddReader();
    for (const Case& c : cases) {
        script.drawFailure = c.drawFailure;
        script.drawMakesOutput = c.drawMakesOutput;
        TestFrame frame;
        EXPECT_EQ(DrawFails(frame, 0), c.text);
        EXPECT_EQ(frame.output, frame.picture) << c.text;
        EXPECT_TRUE(engine->Canvas().frameImage.isNull());
        EXPECT_TRUE(engine->IsWorldReady());
    }
}

TEST_F(EngineCore, GeometryAndScalesInScriptCoordinates) {
    struct Case {
        const char* name;
        uint32_t active;
        RectF buffer;
        RectF face;
        ScaleXY scriptFromFrame;
        ScaleXY frameFromScript;
        RectF scriptBuffer;
        RectF scriptFace;  // fast and slow face; the buffer rectangle without tracking
    };
    // Scripts see a screen of 320 x 240. For a 640 x 480 buffer the scale to the script is 320 /
    // 640 = 0.5 and the scale back is 2, so a face at 100 lands at 50. Each scale has a floor of
    // 0.01: 320 / 64000 = 0.005 becomes 0.01, which makes the script buffer 640 wide. Negative
    // sizes end at the floor as well.
    const Case cases[] = {
        {"640x480 with tracking",
         1,
         {0, 0, 640, 480},
         {100, 100, 64, 48},
         {0.5f, 0.5f},
         {2.0f, 2.0f},
         {0, 0, 320, 240},
         {50, 50, 32, 24}},
        {"640x480 without tracking",
         0,
         {0, 0, 640, 480},
         {100, 100, 64, 48},
         {0.5f, 0.5f},
         {2.0f, 2.0f},
         {0, 0, 320, 240},
         {0, 0, 320, 240}},
        {"huge buffer: script scale floored",
         0,
         {0, 0, 64000, 48000},
         {},
         {0.01f, 0.01f},
         {200.0f, 200.0f},
         {0, 0, 640, 480},
         {0, 0, 640, 480}},
        {"tiny buffer: frame scale floored",
         0,
         {0, 0, 1, 1},
         {},
         {320.0f, 240.0f},
         {0.01f, 0.01f},
         {0, 0, 320, 240},
         {0, 0, 320, 240}},
        {"negative buffer: both floored",
         0,
         {0, 0, -640, -480},
         {},
         {0.01f, 0.01f},
         {0.01f, 0.01f},
         {0, 0, -6.4f, -4.8f},
         {0, 0, -6.4f, -4.8f}},
    };
    engine->LoadScript("a.py");
    AddReader();
    FrameGeometry seen;
    FrameCanvas canvasSeen;
    // The zoom step is switched off, so the hook has to supply an output picture itself, or the
    // draw would fail. It also copies the geometry and canvas while they are valid.
    script.drawMakesOutput = false;
    script.onDraw = [&](CMovique& e) {
        seen = e.Geometry();
        canvasSeen = e.Canvas();
        e.Canvas().output = e.Canvas().work;
    };
    auto expectRect = [](const RectF& actual, const RectF& expected, const char* what) {
        EXPECT_FLOAT_EQ(actual.x, expected.x) << what;
        EXPECT_FLOAT_EQ(actual.y, expected.y) << what;
        EXPECT_FLOAT_EQ(actual.width, expected.width) << what;
        EXPECT_FLOAT_EQ(actual.height, expected.height) << what;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestFrame frame;
        frame.info.active = c.active;
        frame.info.bufferRect = c.buffer;
        // The three rectangles share one value, so a single expected rectangle checks them all.
        frame.info.zoomRect = frame.info.slowFaceRect = frame.info.fastFaceRect = c.face;
        // Has to stop the test on failure: the checks below would otherwise compare values left
        // over from the previous case.
        ASSERT_EQ(DrawFails(frame, 0), "");
        EXPECT_EQ(seen.faceTrackingActive, c.active);
        EXPECT_FLOAT_EQ(canvasSeen.scriptFromFrame.x, c.scriptFromFrame.x);
        EXPECT_FLOAT_EQ(canvasSeen.scriptFromFrame.y, c.scriptFromFrame.y);
        EXPECT_FLOAT_EQ(canvasSeen.frameFromScript.x, c.frameFromScript.x);
        EXPECT_FLOAT_EQ(canvasSeen.frameFromScript.y, c.frameFromScript.y);
        expectRect(seen.bufferRect, c.scriptBuffer, "buffer");
        expectRect(seen.calculatedZoom, c.scriptFace, "zoom");
        expectRect(seen.slowFaceLocation, c.scriptFace, "slow face");
        expectRect(seen.fastFaceLocation, c.scriptFace, "fast face");
    }
}

// A picture loaded outside a draw step (a script's module code, its stop()) is limited to the
// frames drawn last, although the caller's format row is gone by then (run under ASan).
TEST_F(EngineCore, PicturesLoadedBetweenFramesKeepTheLastFrameSize) {
    QTemporaryDir dir;
    const std::string big = (dir.path() + "/big.png").toStdString();
    QImage picture(1000, 500, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(QString::fromStdString(big)));
    engine->LoadScript("a.py");
    AddReader();
    auto frame = std::make_unique<TestFrame>(640, 480);
    ASSERT_EQ(DrawFails(*frame, 0), "");
    frame->format = {1, 2, 3, 4, 5};  // the caller reuses its row, then frees it
    frame.reset();

    // The engine holds its own copy of the format, so the overwritten and freed row above must not
    // show through here.
    const std::optional<FrameFormat>& last = engine->Canvas().format;
    ASSERT_TRUE(last.has_value());
    const int item = 0;
    engine->Pictures().loadImage(big, &item, &*last);
    // The 1000 x 500 picture is limited by the frame's width: 640 / 1000 = 0.64, and 500 x 0.64 =
    // 320, which fits into 480.
    EXPECT_EQ(engine->Pictures().getImgSize(big), QSize(640, 320));
}

TEST_F(EngineCore, ReleasingTheWorldClearsScriptItemsButNotDialogs) {
    engine->LoadScript("a.py");
    AddReader();
    uint32_t snapshot = 99;
    script.onDraw = [&](CMovique& e) {
        // Made inside the draw because a snapshot takes its pixels from the canvas, whose pictures
        // are gone once the step ends.
        snapshot = e.Pictures().createSnapAnimItem(e.Canvas(), 0, 0, 160, 120, 1, 1, 0);
    };
    TestFrame frame;
    ASSERT_EQ(DrawFails(frame, 0), "");
    ASSERT_NE(engine->Pictures().FindSnapshot(snapshot), nullptr);
    engine->FlashMovies().Load(1, "movie.swf", 160, 120);  // no Flash Player: kept without one
    ASSERT_TRUE(engine->FlashMovies().Contains(1));
    engine->TextInputDialogs()[engine->TakeTextInputHandle()] = MakeRef<CRefObject>();

    engine->RemoveReader(0);
    EXPECT_FALSE(engine->IsWorldReady());
    EXPECT_EQ(engine->Pictures().FindSnapshot(snapshot), nullptr);
    EXPECT_EQ(engine->FlashMovies().Count(), 0u);
    // The dialog outlives the world, unlike the snapshot and the movie, which belong to the
    // scripts being released.
    EXPECT_EQ(engine->TextInputDialogs().size(), 1u);
}

}  // namespace

}  // namespace zorvik
