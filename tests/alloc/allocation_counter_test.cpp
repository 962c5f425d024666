// The allocation counter itself: an allocation inside a window is seen, whichever way it is made,
// and a window without one counts none.
#include "tests/alloc/allocation_counter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace zorvik {

namespace {

// Makes one allocation of each kind inside a counting window and expects the window to count it
// and report its stack, then expects none from a window around plain stack use. A second test
// starts short-lived threads to show that a window limited to watched threads ignores the others.
// Each pointer passes through this volatile, whose stores the compiler must keep, so an unused
// allocation cannot be optimised away.
void* volatile g_sink = nullptr;  // what the counter's own test allocates is stored here

void Release(void* memory) {
    g_sink = memory;
    std::free(memory);
}

TEST(AllocationCounter, SeesEveryKindOfAllocation) {
    if (!alloc_count::Available()) {
        GTEST_SKIP() << "the sanitizer owns the allocator in this build";
    }
    struct Kind {
        const char* name;
        void (*allocate)();
    };
    const Kind kinds[] = {
        {"new",
         [] {
             int* p = new int(1);
             g_sink = p;
             delete p;
         }},
        {"new[]",
         [] {
             char* p = new char[100];
             g_sink = p;
             delete[] p;
         }},
        {"vector",
         [] {
             std::vector<int> v(1000);
             g_sink = v.data();
         }},
        {"malloc", [] { Release(std::malloc(64)); }},
        {"calloc", [] { Release(std::calloc(4, 16)); }},
        {"realloc", [] { Release(std::realloc(nullptr, 64)); }},
        {"aligned_alloc", [] { Release(std::aligned_alloc(64, 128)); }},
        {"strdup", [] { Release(strdup("zorvik")); }},
    };
    for (const Kind& kind : kinds) {
        // A fresh window for each kind, so an allocation seen for one cannot satisfy the check of
        // the next.
        alloc_count::CAllocationWindow window;
        kind.allocate();
        EXPECT_GE(window.Allocations(), 1u) << kind.name;
        EXPECT_NE(window.Stacks().find(" bytes from:"), std::string::npos) << kind.name;
    }
    alloc_count::CAllocationWindow quiet;
    volatile int onTheStack = 1;
    // Adding 0 reads the volatile into a plain int, which is what gtest then compares.
    EXPECT_EQ(onTheStack + 0, 1);
    EXPECT_EQ(quiet.Allocations(), 0u) << quiet.Stacks();
}

TEST(AllocationCounter, AWatchedWindowCountsOnlyTheWatchedThreads) {
    if (!alloc_count::Available()) {
        GTEST_SKIP() << "the sanitizer owns the allocator in this build";
    }
    auto allocateOnAThread = [](bool watch) {
        // The join finishes the thread's malloc before the caller reads the count.
        std::thread([watch] {
            if (watch) {
                alloc_count::WatchThisThread();
            }
            Release(std::malloc(64));
        }).join();
    };
    alloc_count::CAllocationWindow unwatched(alloc_count::Threads::kWatched);
    allocateOnAThread(false);
    EXPECT_EQ(unwatched.Allocations(), 0u) << unwatched.Stacks();

    alloc_count::CAllocationWindow watched(alloc_count::Threads::kWatched);
    allocateOnAThread(true);
    // Exactly one: the malloc follows WatchThisThread, while whatever std::thread allocates to
    // start happens on the calling thread, which is not watched.
    EXPECT_EQ(watched.Allocations(), 1u) << watched.Stacks();
}

}  // namespace

}  // namespace zorvik
