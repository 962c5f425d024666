/*
 * Supplies an engine that does nothing: one stateless object, built on the first call and shared
 * by every caller.
 */
#include "zorvik/pipeline/frame_engine.h"

namespace zorvik {

namespace {

class CNoFrameEngine final : public IFrameEngine {
public:
    bool IsActive() override { return false; }
    // Leaves `output` unwritten; the picture is not copied across.
    void DrawFrame(uint32_t, const TrackingInfo&, uint8_t*, uint8_t*, const FrameFormat&) override {
    }
    uint32_t AddReader() override { return 0; }
    void RemoveReader(uint32_t) override {}
    void LoadScript(const std::string&) override {}
    void ShutdownScript(const std::string&) override {}
};

}  // namespace

IFrameEngine& NoFrameEngine() {
    static CNoFrameEngine none;
    return none;
}

}  // namespace zorvik
