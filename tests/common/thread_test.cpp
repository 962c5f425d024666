#include "common/thread.h"

#include <gtest/gtest.h>

#include <atomic>

#include "common/event.h"
#include "common/singleton_holder.h"

namespace zorvik {

namespace {

// Run waits for `go`, then reports; the destructor tells `destroyed`.
class GatedThread : public CThread {
public:
    GatedThread(CEvent& go, CEvent& destroyed, uint32_t result)
        : m_go(go), m_destroyed(destroyed), m_result(result) {}
    ~GatedThread() override { m_destroyed.Set(); }

protected:
    uint32_t Run() override {
        m_go.Wait();
        return m_result;
    }

private:
    CEvent& m_go;
    CEvent& m_destroyed;
    uint32_t m_result;
};

TEST(ThreadTest, ThreadKeepsItsObjectAliveAndDestroysItAfterRun) {
    CEvent go(true), destroyed(true);
    {
        CRefPtr<GatedThread> thread = MakeRef<GatedThread>(go, destroyed, 7u);
        thread->Start();
        EXPECT_EQ(thread->UseCount(), 2);  // ours and the running thread's
    }
    // Every other reference is gone while Run still waits: the object must still live.
    EXPECT_FALSE(destroyed.Wait(50));
    go.Set();
    EXPECT_TRUE(destroyed.Wait(60000));
}

TEST(ThreadTest, WaitReturnsAfterRunWithItsResult) {
    CEvent go(true), destroyed(true);
    CRefPtr<GatedThread> thread = MakeRef<GatedThread>(go, destroyed, 42u);
    thread->Wait();  // never started: returns at once
    thread->Start();
    go.Set();
    thread->Wait();
    thread->Wait();  // a second wait returns at once
    EXPECT_EQ(thread->ExitCode(), 42u);
    EXPECT_EQ(thread->UseCount(), 1);  // the thread's reference is gone
    EXPECT_FALSE(destroyed.Wait(0));
}

class Counted : public CRefObject {
public:
    explicit Counted(std::atomic<int>& alive) : m_alive(alive) { ++m_alive; }
    ~Counted() override { --m_alive; }

private:
    std::atomic<int>& m_alive;
};

std::atomic<int> g_alive{0};
std::atomic<int> g_factoryCalls{0};

Counted* MakeCounted() {
    ++g_factoryCalls;
    Counted* object = new Counted(g_alive);
    object->AddRef();
    return object;
}

class CreateThread : public CThread {
public:
    CreateThread(CSingletonHolder<Counted>& holder, CEvent& go) : m_holder(holder), m_go(go) {}

protected:
    uint32_t Run() override {
        m_go.Wait();
        m_holder.Create(&MakeCounted);
        return m_holder.Get() != nullptr;
    }

private:
    CSingletonHolder<Counted>& m_holder;
    CEvent& m_go;
};

TEST(SingletonHolderTest, ConcurrentCreatesMakeOneInstanceReleasedWithTheHolder) {
    {
        CSingletonHolder<Counted> holder;
        EXPECT_FALSE(holder.IsCreated());
        EXPECT_EQ(holder.Get(), nullptr);
        CEvent go(true);
        std::vector<CRefPtr<CreateThread>> threads;
        for (int i = 0; i < 8; ++i) {
            threads.push_back(MakeRef<CreateThread>(holder, go));
            threads.back()->Start();
        }
        go.Set();
        for (auto& thread : threads) {
            thread->Wait();
            EXPECT_EQ(thread->ExitCode(), 1u);
        }
        EXPECT_EQ(g_factoryCalls.load(), 1);
        EXPECT_EQ(holder.Get()->UseCount(), 1);
    }
    EXPECT_EQ(g_alive.load(), 0);
}

}  // namespace

}  // namespace zorvik
