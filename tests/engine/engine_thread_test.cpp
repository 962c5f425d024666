// The command queue and the engine thread: commands from other threads run one after the other in
// queue order, a failing command is reported and the engine goes on, a command still queued when
// the engine is destroyed wakes its caller without having run, and the global facade.
#include <gtest/gtest.h>

#include <latch>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

#include "test_frame.h"
#include "test_world.h"
#include "zorvik/engine/engine.h"

namespace zorvik {

namespace {

using Calls = std::vector<std::string>;

// Commands go through the queue to the running engine thread. The helpers block until their
// command is done, so results can be read as soon as they return.
class EngineThread : public testing::Test {
protected:
    void SetUp() override {
        UseTestWorld(&script);
        engine = std::make_unique<CMovique>(&MakeTestWorld, EngineCallbacks{}, failures);
        engine->Start();
    }
    void TearDown() override {
        // One test destroys the engine itself, so there may be nothing left to stop.
        if (engine) {
            engine->Stop();
            engine = nullptr;
        }
        UseTestWorld(nullptr);
    }
    void LoadScript(CMovique& e, const std::string& path) {
        e.PlaceBlockingCmd(LoadScriptCmd{path});
    }
    uint32_t AddReader(CMovique& e) {
        uint32_t id = 0xDEADBEEF;
        // Passing the address of a local works because the call does not return before the engine
        // has finished with the command.
        e.PlaceBlockingCmd(AddReaderCmd{&id});
        return id;
    }
    void DrawFrame(CMovique& e, TestFrame& frame, uint32_t readerId) {
        e.PlaceBlockingCmd(frame.Args(readerId));
    }
    // Works only while nothing takes commands, that is with the engine thread held or stopped.
    // Otherwise the command could come and go between two looks, and the loop would not end.
    static void WaitUntilQueued(CMovique& e) {
        while (e.Queue().IsEmpty()) {
            std::this_thread::yield();
        }
    }

    TestWorldScript script;
    std::ostringstream failures;
    std::unique_ptr<CMovique> engine;
};

TEST_F(EngineThread, FramePlacedWhileAScriptLoadsWaitsForItInQueueOrder) {
    // With a reader already present, the LoadScript below starts the world and loads at once,
    // which brings the engine thread into the hook.
    EXPECT_EQ(AddReader(*engine), 0u);
    // The first latch tells the test that the engine thread is inside load_script, the second
    // keeps it there until the frame is queued.
    std::latch loading(1), mayFinish(1);
    script.onLoadScript = [&] {
        loading.count_down();
        mayFinish.wait();
    };
    std::thread starter([&] { LoadScript(*engine, "a.py"); });
    loading.wait();
    script.onLoadScript = nullptr;  // the engine thread is held inside load_script

    TestFrame frame;
    std::thread reader([&] { DrawFrame(*engine, frame, 0); });
    WaitUntilQueued(*engine);
    // Still the marker bytes throughout: the draw has not touched the frame while the script is
    // loading.
    EXPECT_EQ(frame.output, std::vector<uint8_t>(frame.format.length, 0xEE));
    mayFinish.count_down();
    starter.join();
    reader.join();

    EXPECT_EQ(script.Calls(),
              (Calls{"start", "add_reader 1", "load a.py", "draw 1", "is_scripts_active"}));
    EXPECT_EQ(frame.PixelAt(frame.output, 1, 1), 0xFF0000u);
}

TEST_F(EngineThread, CommandStillQueuedAtDestructionWakesItsCallerWithoutRunning) {
    // With the thread stopped, the command placed next stays in the queue.
    engine->Stop();
    // The caller thread uses this plain pointer because `engine` itself is emptied below while
    // that thread may still be running.
    CMovique* stopped = engine.get();
    uint32_t slot = 0xDEADBEEF;
    std::thread caller([&] { stopped->PlaceBlockingCmd(AddReaderCmd{&slot}); });
    WaitUntilQueued(*stopped);
    engine = nullptr;  // the last reference: the engine is destroyed with the command queued
    caller.join();
    // The untouched marker shows that the command was dropped, not run late. That the join
    // returned shows that its caller was woken.
    EXPECT_EQ(slot, 0xDEADBEEFu);
    EXPECT_TRUE(script.Calls().empty());
}

TEST_F(EngineThread, ThrowingCommandIsReportedOnceAndTheEngineGoesOn) {
    script.drawFailure = "RuntimeError: boom";
    LoadScript(*engine, "a.py");
    const uint32_t id = AddReader(*engine);
    // The same failure happens twice but gives one line in the stream below. Neither call throws
    // here, since the failure stays on the engine thread.
    for (int i = 0; i < 2; ++i) {
        TestFrame frame;
        DrawFrame(*engine, frame, id);
        EXPECT_EQ(frame.output, frame.picture);
    }
    TestFrame unknownReader;
    // A different failure text is reported on its own line.
    DrawFrame(*engine, unknownReader, 42);
    EXPECT_EQ(unknownReader.output, unknownReader.picture);

    EXPECT_EQ(AddReader(*engine), id + 1);  // still serving
    EXPECT_EQ(failures.str(),
              "zorvik: RuntimeError: boom\n"
              "zorvik: ERROR CMovique::_Draw() _DRAW(): Reader index out of range.\n");
}

TEST_F(EngineThread, BlockingCommandPlacedOnTheEngineThreadFailsInsteadOfWaitingForEver) {
    LoadScript(*engine, "a.py");
    const uint32_t id = AddReader(*engine);
    std::string refused;
    // The hook runs on the engine thread, the only one that could serve the queue, so waiting
    // there would never end. The refusal is caught inside the hook, which lets the draw finish
    // normally and paint its red.
    script.onDraw = [&](CMovique& e) {
        try {
            AddReader(e);
        } catch (const CAppException& failure) {
            refused = failure.what();
        }
    };
    TestFrame frame;
    DrawFrame(*engine, frame, id);
    EXPECT_EQ(refused, "A blocking engine command was placed on the engine thread itself.");
    EXPECT_EQ(frame.PixelAt(frame.output, 1, 1), 0xFF0000u);
}

TEST_F(EngineThread, ConcurrentCallersEachGetTheirOwnReaderId) {
    constexpr int kThreads = 4, kEach = 100;
    // Each thread appends only to its own list and the outer vector keeps its size, so no lock is
    // needed.
    std::vector<std::vector<uint32_t>> ids(kThreads);
    std::vector<std::thread> callers;
    for (int t = 0; t < kThreads; ++t) {
        callers.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                ids[t].push_back(AddReader(*engine));
            }
        });
    }
    for (auto& c : callers) {
        c.join();
    }
    std::set<uint32_t> all;
    for (const auto& list : ids) {
        all.insert(list.begin(), list.end());
    }
    // 4 x 100 callers give 400 different ids. With 399 as the largest, they are exactly 0 to 399,
    // with no gap and no duplicate.
    EXPECT_EQ(all.size(), size_t{kThreads * kEach});
    EXPECT_EQ(*all.rbegin(), uint32_t{kThreads * kEach - 1});
}

// Only its address matters, to check that InitEngine keeps the callbacks.
void InstallFlashForTest() {}

// The process-wide engine: created once by InitEngine, reached through the facades and its
// pipeline side, stopped by StopEngine. It stays (stopped) until the program exits.
TEST(EngineFacade, InitEngineGivesThePipelineTheEngineUntilStopEngine) {
    // Taken before the engine exists and used again after InitEngine, so the pipeline can hold
    // this reference from the start.
    IFrameEngine& pipelineSide = EngineForPipeline();
    // Holds only if no earlier test in the same process has called InitEngine, as the engine is
    // never removed again.
    EXPECT_EQ(GetEngine(), nullptr);
    EXPECT_EQ(AddReader(), 0u);  // no engine yet: nothing happens
    EXPECT_EQ(pipelineSide.AddReader(), 0u);
    EXPECT_FALSE(pipelineSide.IsActive());

    TestWorldScript script;
    UseTestWorld(&script);
    EngineCallbacks callbacks;
    callbacks.installFlash = &InstallFlashForTest;
    InitEngine(callbacks, &MakeTestWorld);
    ASSERT_NE(GetEngine(), nullptr);
    EXPECT_EQ(GetEngine()->Callbacks().installFlash, &InstallFlashForTest);
    CMovique* first = GetEngine();
    InitEngine(callbacks, &MakeTestWorld);
    EXPECT_EQ(GetEngine(), first);  // created once

    EXPECT_FALSE(pipelineSide.IsActive());
    pipelineSide.LoadScript("a.py");
    EXPECT_TRUE(pipelineSide.IsActive());
    const uint32_t id = pipelineSide.AddReader();
    TestFrame frame;
    pipelineSide.DrawFrame(id, frame.info, frame.picture.data(), frame.output.data(), frame.format);
    EXPECT_EQ(frame.PixelAt(frame.output, 1, 1), 0xFF0000u);
    pipelineSide.ShutdownScript("a.py");
    // With the last reader gone the world is released here, ahead of StopEngine.
    pipelineSide.RemoveReader(id);
    EXPECT_FALSE(pipelineSide.IsActive());

    StopEngine();
    EXPECT_EQ(script.Calls(),
              (Calls{"start", "add_reader 1", "load a.py", "draw 1", "is_scripts_active",
                     "shutdown a.py", "remove_reader 1", "release 1"}));
    // `script` is a local while the engine stays until exit, so the global pointer to it must be
    // cleared before this function returns.
    UseTestWorld(nullptr);
}

}  // namespace

}  // namespace zorvik
