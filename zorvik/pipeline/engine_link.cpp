/*
 * Passes calls from the pipeline to whatever engine entry points are registered. Each pointer sits
 * in its own atomic, so reader threads take no lock here. Every wrapper loads its pointer once
 * into a local, then tests and calls that copy, so a concurrent clear cannot turn it null between
 * the two.
 */
#include "zorvik/pipeline/engine_link.h"

#include <atomic>

namespace zorvik {

namespace {
// Set once when the engine is created and cleared when it is destroyed; read by reader threads.
std::atomic<bool (*)()> g_isActive{nullptr};
std::atomic<decltype(EngineLink::drawFrame)> g_drawFrame{nullptr};
std::atomic<decltype(EngineLink::addReader)> g_addReader{nullptr};
std::atomic<decltype(EngineLink::removeReader)> g_removeReader{nullptr};
std::atomic<decltype(EngineLink::loadScript)> g_loadScript{nullptr};
std::atomic<decltype(EngineLink::shutdownScript)> g_shutdownScript{nullptr};
}  // namespace

void SetEngineLink(const EngineLink& link) {
    g_addReader.store(link.addReader, std::memory_order_release);
    g_removeReader.store(link.removeReader, std::memory_order_release);
    g_loadScript.store(link.loadScript, std::memory_order_release);
    g_shutdownScript.store(link.shutdownScript, std::memory_order_release);
    g_drawFrame.store(link.drawFrame, std::memory_order_release);
    // Stored last: a thread whose acquire load sees this pointer also sees the five stores before
    // it, so registration never shows an active engine with drawFrame still unset.
    g_isActive.store(link.isActive, std::memory_order_release);
}

void ClearEngineLink() {
    // Cleared first, the reverse of registration, so that IsEngineActive turns false before the
    // other entry points go. A call that already holds its pointer still runs.
    g_isActive.store(nullptr, std::memory_order_release);
    g_drawFrame.store(nullptr, std::memory_order_release);
    g_addReader.store(nullptr, std::memory_order_release);
    g_removeReader.store(nullptr, std::memory_order_release);
    g_loadScript.store(nullptr, std::memory_order_release);
    g_shutdownScript.store(nullptr, std::memory_order_release);
}

bool IsEngineActive() {
    auto isActive = g_isActive.load(std::memory_order_acquire);
    return isActive && isActive();
}

void DrawFrame(uint32_t readerId, const TrackingInfo& info, uint8_t* picture, uint8_t* output,
               const FrameFormat& format) {
    // With no entry point registered, `output` is left as it was.
    if (auto draw = g_drawFrame.load(std::memory_order_acquire)) {
        draw(readerId, info, picture, output, format);
    }
}

uint32_t EngineAddReader() {
    auto add = g_addReader.load(std::memory_order_acquire);
    return add ? add() : 0;
}

void EngineRemoveReader(uint32_t readerId) {
    if (auto remove = g_removeReader.load(std::memory_order_acquire)) {
        remove(readerId);
    }
}

void EngineLoadScript(const char* path) {
    if (auto load = g_loadScript.load(std::memory_order_acquire)) {
        load(path);
    }
}

void EngineShutdownScript(const char* path) {
    if (auto shutdown = g_shutdownScript.load(std::memory_order_acquire)) {
        shutdown(path);
    }
}

}  // namespace zorvik
