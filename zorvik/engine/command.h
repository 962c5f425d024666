// A command for the engine thread: its id, a pointer to the argument record on the waiting
// caller's stack, and the caller's completion event. Dropping the last reference signals the
// event, so the caller wakes when the engine is done with the command or when a queue that never
// ran it is destroyed.
#pragma once

#include <cstdint>

#include "common/event.h"
#include "common/ref_object.h"

namespace zorvik {

class CCommand : public CRefObject {
public:
    CCommand(uint32_t id, void* args, CEvent* completion) noexcept
        : m_id(id), m_args(args), m_completion(completion) {}
    ~CCommand() override;

    uint32_t GetId() const noexcept { return m_id; }
    void* GetArgs() const noexcept { return m_args; }

private:
    uint32_t m_id;
    void* m_args;
    CEvent* m_completion;  // owned by the waiting caller
};

}  // namespace zorvik
