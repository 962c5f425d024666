#include "zorvik/engine/engine.h"

#include <iostream>

#include "common/exceptions.h"
#include "common/singleton_holder.h"
#include "zorvik/pipeline/engine_link.h"

namespace zorvik {

namespace {

// The engine lives from InitEngine until this holder is destroyed at exit, which first takes the
// engine off the frame pipeline and then drops it.
class CEngineHolder {
public:
    ~CEngineHolder() {
        if (m_holder.IsCreated()) {
            ClearEngineLink();
        }
    }
    CSingletonHolder<CMovique>& Holder() { return m_holder; }

private:
    CSingletonHolder<CMovique> m_holder;
};

CEngineHolder g_engine;

// What the holder's factory builds the engine with (set by InitEngine just before).
EngineCallbacks g_pendingCallbacks;
WorldFactory g_pendingWorld = nullptr;

CMovique* CreateEngine() {
    CRefPtr<CMovique> engine = MakeRef<CMovique>(g_pendingWorld, g_pendingCallbacks, std::cerr);
    engine->Start();
    return engine.Detach();  // the holder's reference
}

bool EngineIsActive() {
    CMovique* engine = GetEngine();
    return engine && engine->IsActive();
}

void EngineDrawFrame(uint32_t readerId, const TrackingInfo& info, uint8_t* picture, uint8_t* output,
                     const FrameFormat& format) {
    if (CMovique* engine = GetEngine()) {
        DrawFrameArgs args;
        args.readerId = readerId;
        args.info = info;
        args.picture = picture;
        args.output = output;
        args.format = &format;
        engine->PlaceBlockingCmd(kCmdDrawFrame, &args);
    }
}

void LinkLoadScript(const char* path) {
    LoadScript(path ? path : "");
}
void LinkShutdownScript(const char* path) {
    ShutdownScript(path ? path : "");
}

}  // namespace

void InitEngine(const EngineCallbacks& callbacks, WorldFactory world) {
    g_pendingCallbacks = callbacks;
    g_pendingWorld = world;
    g_engine.Holder().Create(&CreateEngine);
    if (!GetEngine()) {
        throw CUnInitialized("");
    }
    EngineLink link;
    link.isActive = &EngineIsActive;
    link.drawFrame = &EngineDrawFrame;
    link.addReader = &AddReader;
    link.removeReader = &RemoveReader;
    link.loadScript = &LinkLoadScript;
    link.shutdownScript = &LinkShutdownScript;
    SetEngineLink(link);
}

CMovique* GetEngine() {
    return g_engine.Holder().Get();
}

void LoadScript(const std::string& path) {
    if (CMovique* engine = GetEngine()) {
        ScriptPathArgs args{kCmdLoadScript, path};
        engine->PlaceBlockingCmd(kCmdLoadScript, &args);
    }
}

void ShutdownScript(const std::string& path) {
    if (CMovique* engine = GetEngine()) {
        ScriptPathArgs args{kCmdShutdownScript, path};
        engine->PlaceBlockingCmd(kCmdShutdownScript, &args);
    }
}

uint32_t AddReader() {
    uint32_t id = 0;
    if (CMovique* engine = GetEngine()) {
        AddReaderArgs args;
        args.slot = &id;
        engine->PlaceBlockingCmd(kCmdAddReader, &args);
    }
    return id;
}

void RemoveReader(uint32_t readerId) {
    if (CMovique* engine = GetEngine()) {
        RemoveReaderArgs args;
        args.readerId = readerId;
        engine->PlaceBlockingCmd(kCmdRemoveReader, &args);
    }
}

void StopEngine() {
    if (CMovique* engine = GetEngine()) {
        engine->Stop();
    }
}

}  // namespace zorvik
