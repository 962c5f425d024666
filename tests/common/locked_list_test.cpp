#include "common/locked_list.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace zorvik {

namespace {

// An element that counts how many of its kind are alive.
class Element {
public:
    explicit Element(std::atomic<int>& alive) : m_alive(alive) { ++m_alive; }
    ~Element() { --m_alive; }

private:
    std::atomic<int>& m_alive;
};

class LockedListTest : public testing::Test {
protected:
    // A new element, kept as a plain pointer to name it after the list owns it.
    Element* Push(CLockedList<Element>& list) {
        auto element = std::make_unique<Element>(alive);
        Element* pushed = element.get();
        list.Push(std::move(element));
        return pushed;
    }

    std::atomic<int> alive{0};
};

TEST_F(LockedListTest, PopReturnsTheMostRecentAndHandsItOver) {
    CLockedList<Element> list;
    EXPECT_EQ(list.Pop(), nullptr);
    Element* a = Push(list);
    Element* b = Push(list);
    EXPECT_EQ(list.Count(), 2u);

    std::unique_ptr<Element> popped = list.Pop();
    EXPECT_EQ(popped.get(), b);
    popped.reset();
    EXPECT_EQ(alive.load(), 1);
    EXPECT_EQ(list.Pop().get(), a);
    EXPECT_EQ(list.Pop(), nullptr);
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(alive.load(), 0);
}

TEST_F(LockedListTest, RemoveTouchesOnlyItsOwnElements) {
    CLockedList<Element> list, other;
    Element* mine = Push(list);
    Element* theirs = Push(other);
    Element loose(alive);

    list.Remove(theirs);
    list.Remove(&loose);
    EXPECT_EQ(other.Count(), 1u);
    EXPECT_EQ(list.Count(), 1u);
    EXPECT_EQ(alive.load(), 3);

    list.Remove(mine);  // destroyed at once
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(alive.load(), 2);
}

TEST_F(LockedListTest, DetachReportsWhatIsLeftOrMinusOneAndParksTheElement) {
    CLockedList<Element> list;
    Element* a = Push(list);
    Element* b = Push(list);
    Element loose(alive);
    EXPECT_EQ(list.Detach(&loose), -1);
    EXPECT_EQ(list.Detach(a), 1);   // b is left
    EXPECT_EQ(list.Detach(a), -1);  // no longer linked
    EXPECT_EQ(alive.load(), 3);     // parked, not destroyed: its thread may still run
    EXPECT_EQ(list.Detach(b), 0);   // it was the only one
    EXPECT_EQ(list.TakeDetached().size(), 2u);
    EXPECT_EQ(alive.load(), 1);
    EXPECT_TRUE(list.TakeDetached().empty());

    Element* c = Push(list);
    std::unique_ptr<Element> popped = list.Pop();  // taken out by someone else first
    EXPECT_EQ(list.Detach(c), -1);
    EXPECT_TRUE(list.TakeDetached().empty());
}

// Elements detach themselves while the stopping thread pops them: each must end up either popped
// or parked, exactly once.
TEST_F(LockedListTest, DetachRacingPopHandsEachElementToOneSide) {
    CLockedList<Element> list;
    for (int round = 0; round < 200; ++round) {
        std::vector<Element*> elements;
        for (int i = 0; i < 8; ++i) {
            elements.push_back(Push(list));
        }
        std::atomic<int> detached{0};
        std::vector<std::thread> threads;
        for (Element* element : elements) {
            threads.emplace_back(
                [&list, &detached, element] { detached += list.Detach(element) >= 0; });
        }
        int popped = 0;
        while (list.Pop()) {
            ++popped;
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        const size_t parked = list.TakeDetached().size();
        ASSERT_EQ(parked, static_cast<size_t>(detached.load()));
        ASSERT_EQ(popped + detached.load(), 8);
        ASSERT_EQ(alive.load(), 0);
        ASSERT_EQ(list.Count(), 0u);
    }
}

TEST_F(LockedListTest, DestroyedListDestroysWhatItStillHolds) {
    {
        CLockedList<Element> list;
        Push(list);
        Element* parked = Push(list);
        list.Detach(parked);
    }
    EXPECT_EQ(alive.load(), 0);
}

}  // namespace

}  // namespace zorvik
