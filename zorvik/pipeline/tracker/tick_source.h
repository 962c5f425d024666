// The face tracker's clock: 32-bit milliseconds that wrap like a system tick count. The live
// pipeline uses the system clock; tests and offline rendering inject a clock they advance.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace zorvik {

class ITickSource {
public:
    virtual ~ITickSource() = default;
    virtual uint32_t NowMs() const = 0;
};

// Milliseconds since the system started (the monotonic clock), truncated to 32 bits.
class CSystemTickSource final : public ITickSource {
public:
    uint32_t NowMs() const override;
};

// A clock that moves only when told to.
class CManualTickSource final : public ITickSource {
public:
    explicit CManualTickSource(uint32_t startMs = 0) : m_now(startMs) {}
    uint32_t NowMs() const override { return m_now.load(std::memory_order_relaxed); }
    void SetMs(uint32_t nowMs) { m_now.store(nowMs, std::memory_order_relaxed); }
    void AdvanceMs(uint32_t deltaMs) { m_now.fetch_add(deltaMs, std::memory_order_relaxed); }

private:
    std::atomic<uint32_t> m_now;
};

std::shared_ptr<ITickSource> MakeSystemTickSource();

}  // namespace zorvik
