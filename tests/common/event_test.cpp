/*
 * Checks how events are set, waited for and consumed, first on one thread with short or zero
 * timeouts and then with a second thread doing the setting. A successful wait clears an auto-reset
 * event and leaves a manual-reset one set. WaitForEither answers 0 or 1 for the event that ended
 * it, or kWaitTimeout.
 */
#include "common/event.h"

#include <gtest/gtest.h>

#include <thread>

namespace zorvik {

namespace {

TEST(EventTest, AutoResetLetsOneWaitThroughManualResetStays) {
    struct Case {
        bool manualReset;
        bool secondWaitSucceeds;
    };
    for (Case c : {Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(c.manualReset ? "manual" : "auto");
        CEvent event(c.manualReset);
        EXPECT_FALSE(event.Wait(0));
        EXPECT_FALSE(event.Wait(20));
        event.Set();
        EXPECT_TRUE(event.Wait(0));
        EXPECT_EQ(event.Wait(0), c.secondWaitSucceeds);
        event.Reset();
        EXPECT_FALSE(event.Wait(0));
    }
    EXPECT_TRUE(CEvent(false, true).Wait(0));  // created set
}

TEST(EventTest, SetFromAnotherThreadWakesAnUnlimitedWait) {
    CEvent event;
    // Set may run before or after the wait begins; the event stays set until a wait takes it, so
    // both orders pass.
    std::thread setter([&] { event.Set(); });
    EXPECT_TRUE(event.Wait(kInfinite));
    setter.join();
}

TEST(EventTest, WaitForEitherReportsWhichAndConsumesOnlyThatOne) {
    CEvent first, second;
    EXPECT_EQ(WaitForEither(first, second, 10), kWaitTimeout);
    second.Set();
    EXPECT_EQ(WaitForEither(first, second, 0), 1);
    EXPECT_EQ(WaitForEither(first, second, 0), kWaitTimeout);  // auto-reset: consumed
    first.Set();
    second.Set();
    // Only the first is consumed, so the next call still finds the second.
    EXPECT_EQ(WaitForEither(first, second, 0), 0);  // both set: the first wins
    EXPECT_EQ(WaitForEither(first, second, 0), 1);  // the second is still set
}

TEST(EventTest, WaitForEitherWakesOnTheSecondFromAnotherThread) {
    CEvent first, second(true);
    std::thread setter([&] { second.Set(); });
    EXPECT_EQ(WaitForEither(first, second), 1);
    setter.join();
    EXPECT_TRUE(second.Wait(0));  // manual reset: still set
}

}  // namespace

}  // namespace zorvik
