#include "zorvik/pipeline/frame_processor.h"

#include <cstring>

#include "common/exceptions.h"
#include "zorvik/pipeline/engine_link.h"
#include "zorvik/pipeline/filters/frame_mark.h"

namespace {
constexpr const char* kBadImageMode = "Bad Image mode";
}  // namespace

CFrameProcessor::CFrameProcessor(CRefPtr<FilterSwitches> switches,
                                 std::shared_ptr<ITickSource> ticks)
    : m_switches(std::move(switches)), m_ticks(ticks ? std::move(ticks) : MakeSystemTickSource()) {}

CFrameProcessor::~CFrameProcessor() = default;

void CFrameProcessor::HoldCopyOf(const uint8_t* frame, uint32_t length) {
    m_heldFrame = MakeRef<CByteBuffer>(frame, length);
}

bool CFrameProcessor::AnswerWithHeldFrame(uint32_t frameStatus, uint8_t* out, const uint8_t* in,
                                          const FrameFormat& format) {
    if (frameStatus != kFrameStatusHoldFrame && !IsMarkedFrame(in, format.length)) {
        return false;
    }
    m_hold = true;
    if (!m_heldFrame || m_heldFrame->Capacity() != format.length) {
        HoldCopyOf(in, format.length);
        MarkFrame(m_heldFrame->Data(), format.length);
    }
    std::memcpy(out, m_heldFrame->Data(), format.length);
    return true;
}

void CFrameProcessor::ProcessFrame(uint32_t frameStatus, uint8_t* out, uint8_t* in, uint32_t length,
                                   uint32_t readerId) {
    const FrameFormat* found = FindFrameFormat(length);
    if (!found) {
        throw CBadParam(kBadImageMode);
    }
    const FrameFormat format = *found;
    if (AnswerWithHeldFrame(frameStatus, out, in, format)) {
        return;
    }
    if (format.layout != kLayoutBgrBottomUp && format.layout != kLayoutPlanar420) {
        throw CBadParam(kBadImageMode);
    }
    const bool engineActive = IsEngineActive();

    m_trackingInfo = TrackingInfo{};
    m_trackingInfo.bufferRect = {0, 0, static_cast<float>(format.width),
                                 static_cast<float>(format.height)};
    if (engineActive) {
        DrawFrame(readerId, m_trackingInfo, in, out, format);
    } else {
        std::memcpy(out, in, format.length);
    }
    MarkFrame(out, format.length);
    if (m_hold) {
        HoldCopyOf(out, format.length);
    }
}
