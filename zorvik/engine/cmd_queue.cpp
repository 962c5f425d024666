#include "zorvik/engine/cmd_queue.h"

#include <utility>

namespace zorvik {

CCmdQueue::~CCmdQueue() {
    std::deque<CCommand> left;
    {
        std::lock_guard lock(m_lock);
        left.swap(m_commands);
    }
    // Destroying them wakes their callers.
}

void CCmdQueue::PlaceCmd(CCommand command) {
    // Notified under the lock: once the command can be seen the caller no longer touches the
    // queue, which may then be destroyed at once.
    std::lock_guard lock(m_lock);
    m_commands.push_back(std::move(command));
    m_placed.notify_one();
}

std::optional<CCommand> CCmdQueue::PopCmd() {
    std::lock_guard lock(m_lock);
    if (m_commands.empty()) {
        return std::nullopt;
    }
    std::optional<CCommand> head(std::move(m_commands.front()));
    m_commands.pop_front();
    return head;
}

bool CCmdQueue::IsEmpty() const {
    std::lock_guard lock(m_lock);
    return m_commands.empty();
}

bool CCmdQueue::WaitForCommand(std::stop_token stop) {
    std::unique_lock lock(m_lock);
    m_placed.wait(lock, stop, [this] { return !m_commands.empty(); });
    return !stop.stop_requested();
}

void CCmdQueue::PlaceBlockingCmd(EngineCommand args) {
    CCommand command(std::move(args));
    std::future<void> done = command.Completion();
    PlaceCmd(std::move(command));
    done.wait();
}

}  // namespace zorvik
