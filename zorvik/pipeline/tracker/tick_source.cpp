#include "zorvik/pipeline/tracker/tick_source.h"

#include <time.h>

namespace zorvik {

uint32_t CSystemTickSource::NowMs() const {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    return static_cast<uint32_t>(ms);
}

std::shared_ptr<ITickSource> MakeSystemTickSource() {
    return std::make_shared<CSystemTickSource>();
}

}  // namespace zorvik
