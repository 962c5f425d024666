// The command queue on its own: commands come out in the order they were placed, a dropped
// command (run or not) wakes its caller, a stop wins over queued commands, and a queue destroyed
// with commands in it wakes their callers.
#include "zorvik/engine/cmd_queue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <variant>

namespace zorvik {

namespace {

using namespace std::chrono_literals;

bool IsReady(std::future<void>& done) {
    return done.wait_for(0s) == std::future_status::ready;
}

TEST(CmdQueue, CommandsComeOutInOrderAndEachWakesItsCallerWhenDropped) {
    CCmdQueue queue;
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_FALSE(queue.PopCmd());
    CCommand load(LoadScriptCmd{"a.py"});
    CCommand remove(RemoveReaderCmd{7});
    std::future<void> loaded = load.Completion();
    std::future<void> removed = remove.Completion();
    queue.PlaceCmd(std::move(load));
    queue.PlaceCmd(std::move(remove));
    EXPECT_FALSE(queue.IsEmpty());

    std::optional<CCommand> first = queue.PopCmd();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetId(), 1u);
    EXPECT_EQ(std::get<LoadScriptCmd>(first->GetArgs()).path, "a.py");
    EXPECT_FALSE(IsReady(loaded));
    first.reset();
    EXPECT_TRUE(IsReady(loaded));
    EXPECT_FALSE(IsReady(removed));

    std::optional<CCommand> second = queue.PopCmd();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->GetId(), 4u);
    EXPECT_EQ(std::get<RemoveReaderCmd>(second->GetArgs()).readerId, 7u);
    EXPECT_TRUE(queue.IsEmpty());
}

TEST(CmdQueue, WaitForCommandSeesAQueuedCommandButAStopWins) {
    CCmdQueue queue;
    std::stop_source stop;
    std::thread placer([&] { queue.PlaceCmd(CCommand(AddReaderCmd{})); });
    EXPECT_TRUE(queue.WaitForCommand(stop.get_token()));  // returns once the command is there
    placer.join();

    stop.request_stop();
    EXPECT_FALSE(queue.IsEmpty());
    EXPECT_FALSE(queue.WaitForCommand(stop.get_token()));

    std::stop_source later;
    std::thread stopper([&] { later.request_stop(); });
    CCmdQueue empty;
    EXPECT_FALSE(empty.WaitForCommand(later.get_token()));  // a stop ends the wait
    stopper.join();
}

TEST(CmdQueue, BlockingCallerWakesWhenTheQueueIsDestroyedWithItsCommand) {
    auto queue = std::make_unique<CCmdQueue>();
    CCmdQueue* placedIn = queue.get();
    uint32_t slot = 0xDEADBEEF;
    std::thread caller([placedIn, &slot] { placedIn->PlaceBlockingCmd(AddReaderCmd{&slot}); });
    while (queue->IsEmpty()) {
        std::this_thread::yield();
    }
    queue.reset();
    caller.join();
    EXPECT_EQ(slot, 0xDEADBEEFu);  // never ran
}

}  // namespace

}  // namespace zorvik
