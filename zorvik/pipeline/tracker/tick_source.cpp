/*
 * Reads the system clock through TickCount and hands it out as a shared ITickSource.
 */
#include "zorvik/pipeline/tracker/tick_source.h"

#include "common/tick_count.h"

namespace zorvik {

uint32_t CSystemTickSource::NowMs() const {
    return TickCount();
}

std::shared_ptr<ITickSource> MakeSystemTickSource() {
    return std::make_shared<CSystemTickSource>();
}

}  // namespace zorvik
