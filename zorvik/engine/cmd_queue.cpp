#include "zorvik/engine/cmd_queue.h"

#include <utility>

namespace zorvik {

CCmdQueue::~CCmdQueue() {
    std::lock_guard lock(m_lock);
    while (!m_commands.empty()) {
        m_commands.pop_front();  // drops the queue's reference, which wakes the caller
    }
}

void CCmdQueue::PlaceCmd(CCommand* command) {
    std::lock_guard lock(m_lock);
    m_commands.emplace_back(command);
    m_event.Set();
}

CRefPtr<CCommand> CCmdQueue::PopCmd() {
    std::lock_guard lock(m_lock);
    if (m_commands.empty()) {
        return nullptr;
    }
    CRefPtr<CCommand> head = std::move(m_commands.front());
    m_commands.pop_front();
    return head;
}

bool CCmdQueue::IsEmpty() {
    std::lock_guard lock(m_lock);
    return m_commands.empty();
}

void CCmdQueue::PlaceBlockingCmd(uint32_t id, void* args) {
    CEvent completion;  // auto-reset, clear
    {
        CRefPtr<CCommand> command = MakeRef<CCommand>(id, args, &completion);
        PlaceCmd(command.Get());
    }  // the queue now holds the only reference
    completion.Wait();
}

}  // namespace zorvik
