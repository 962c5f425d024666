#include "common/locked_list.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace zorvik {

namespace {

class Payload : public CRefObject {};

// A payload held by the test, with its node.
struct Item {
    CRefPtr<Payload> payload = MakeRef<Payload>();
    CLockedListNode node{payload.Get()};
};

TEST(LockedListTest, PopReturnsTheMostRecentAndHandsOverTheReference) {
    CLockedList list;
    Item a, b;
    EXPECT_EQ(list.Pop(), nullptr);
    list.Push(&a.node);
    list.Push(&b.node);
    EXPECT_EQ(list.Count(), 2u);
    EXPECT_EQ(a.payload->UseCount(), 2);

    CLockedListNode* popped = list.Pop();
    ASSERT_EQ(popped, &b.node);
    EXPECT_FALSE(b.node.IsLinked());
    EXPECT_EQ(b.payload->UseCount(), 2);  // the list's reference is now ours
    CRefPtr<CRefObject>::Adopt(popped->Payload());
    EXPECT_EQ(b.payload->UseCount(), 1);
    EXPECT_EQ(list.Pop(), &a.node);
    a.payload->Release();
    EXPECT_EQ(list.Pop(), nullptr);
    EXPECT_EQ(list.Count(), 0u);
}

TEST(LockedListTest, RemoveTouchesOnlyItsOwnNodes) {
    CLockedList list, other;
    Item mine, theirs, loose;
    list.Push(&mine.node);
    other.Push(&theirs.node);

    list.Remove(&theirs.node);
    list.Remove(&loose.node);
    EXPECT_EQ(other.Count(), 1u);
    EXPECT_TRUE(theirs.node.IsLinked());
    EXPECT_EQ(theirs.payload->UseCount(), 2);
    EXPECT_EQ(list.Count(), 1u);

    list.Remove(&mine.node);
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(mine.payload->UseCount(), 1);
}

TEST(LockedListTest, DetachReportsWhatIsLeftOrMinusOne) {
    CLockedList list;
    Item a, b, loose;
    list.Push(&a.node);
    list.Push(&b.node);
    EXPECT_EQ(loose.node.Detach(), -1);
    EXPECT_EQ(a.node.Detach(), 1);   // b is left
    EXPECT_EQ(a.node.Detach(), -1);  // no longer linked
    EXPECT_EQ(a.payload->UseCount(), 1);
    EXPECT_EQ(b.node.Detach(), 0);  // it was the only one

    list.Push(&a.node);
    CLockedListNode* popped = list.Pop();  // taken out by someone else first
    EXPECT_EQ(a.node.Detach(), -1);
    popped->Payload()->Release();
    EXPECT_EQ(a.payload->UseCount(), 1);
}

// Readers detach themselves while the stopping thread pops them: each node's reference must be
// dropped exactly once, by whichever side took the node out.
TEST(LockedListTest, DetachRacingPopReleasesEachPayloadOnce) {
    CLockedList list;
    std::vector<Item> items(8);
    for (int round = 0; round < 200; ++round) {
        std::vector<std::thread> readers;
        for (Item& item : items) {
            list.Push(&item.node);
        }
        for (Item& item : items) {
            readers.emplace_back([&item] { item.node.Detach(); });
        }
        while (CLockedListNode* node = list.Pop()) {
            node->Payload()->Release();
        }
        for (std::thread& reader : readers) {
            reader.join();
        }
        for (Item& item : items) {
            ASSERT_EQ(item.payload->UseCount(), 1);
            ASSERT_FALSE(item.node.IsLinked());
        }
        ASSERT_EQ(list.Count(), 0u);
    }
}

TEST(LockedListTest, DestroyedListReleasesWhatItStillHolds) {
    Item a;
    {
        CLockedList list;
        list.Push(&a.node);
    }
    EXPECT_EQ(a.payload->UseCount(), 1);
    EXPECT_FALSE(a.node.IsLinked());
}

}  // namespace

}  // namespace zorvik
