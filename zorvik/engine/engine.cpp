#include "zorvik/engine/engine.h"

#include <atomic>
#include <iostream>
#include <memory>

#include "common/exceptions.h"
#include "common/singleton_holder.h"

namespace zorvik {

namespace {

// The engine lives from InitEngine until this holder is destroyed at exit, which first takes the
// engine off the frame pipeline and then drops it. The holder is the pipeline's side of the
// engine: each call goes to the engine while it is there.
class CEngineHolder final : public IFrameEngine {
public:
    ~CEngineHolder() override { m_gone.store(true, std::memory_order_release); }
    CSingletonHolder<CMovique>& Holder() { return m_holder; }

    bool IsActive() override {
        CMovique* engine = Engine();
        return engine && engine->IsActive();
    }
    void DrawFrame(uint32_t readerId, const TrackingInfo& info, uint8_t* picture, uint8_t* output,
                   const FrameFormat& format) override {
        if (CMovique* engine = Engine()) {
            engine->PlaceBlockingCmd(DrawFrameCmd{readerId, info, picture, output, &format});
        }
    }
    uint32_t AddReader() override { return Engine() ? zorvik::AddReader() : 0; }
    void RemoveReader(uint32_t readerId) override {
        if (Engine()) {
            zorvik::RemoveReader(readerId);
        }
    }
    void LoadScript(const std::string& path) override {
        if (Engine()) {
            zorvik::LoadScript(path);
        }
    }
    void ShutdownScript(const std::string& path) override {
        if (Engine()) {
            zorvik::ShutdownScript(path);
        }
    }

private:
    CMovique* Engine() { return m_gone.load(std::memory_order_acquire) ? nullptr : m_holder.Get(); }

    CSingletonHolder<CMovique> m_holder;
    std::atomic<bool> m_gone{false};
};

CEngineHolder g_engine;

// What the holder's factory builds the engine with (set by InitEngine just before).
EngineCallbacks g_pendingCallbacks;
WorldFactory g_pendingWorld = nullptr;

std::unique_ptr<CMovique> CreateEngine() {
    auto engine = std::make_unique<CMovique>(g_pendingWorld, g_pendingCallbacks, std::cerr);
    engine->Start();
    return engine;
}

}  // namespace

void InitEngine(const EngineCallbacks& callbacks, WorldFactory world) {
    g_pendingCallbacks = callbacks;
    g_pendingWorld = world;
    g_engine.Holder().Create(&CreateEngine);
    if (!GetEngine()) {
        throw CUnInitialized("");
    }
}

CMovique* GetEngine() {
    return g_engine.Holder().Get();
}

IFrameEngine& EngineForPipeline() {
    return g_engine;
}

void LoadScript(const std::string& path) {
    if (CMovique* engine = GetEngine()) {
        engine->PlaceBlockingCmd(LoadScriptCmd{path});
    }
}

void ShutdownScript(const std::string& path) {
    if (CMovique* engine = GetEngine()) {
        engine->PlaceBlockingCmd(ShutdownScriptCmd{path});
    }
}

uint32_t AddReader() {
    uint32_t id = 0;
    if (CMovique* engine = GetEngine()) {
        engine->PlaceBlockingCmd(AddReaderCmd{&id});
    }
    return id;
}

void RemoveReader(uint32_t readerId) {
    if (CMovique* engine = GetEngine()) {
        engine->PlaceBlockingCmd(RemoveReaderCmd{readerId});
    }
}

void DestroyFlashMovies() {
    if (CMovique* engine = GetEngine()) {
        engine->FlashMovies().DestroyAll();
    }
}

void StopEngine() {
    if (CMovique* engine = GetEngine()) {
        engine->Stop();
    }
}

}  // namespace zorvik
