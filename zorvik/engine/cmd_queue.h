// The engine's command queue: other threads place commands and block until the engine thread has
// run them (or until the queue is destroyed with them still in it).
#pragma once

#include <cstdint>
#include <deque>

#include <mutex>
#include "common/event.h"
#include "common/ref_object.h"
#include "zorvik/engine/command.h"

namespace zorvik {

class CCmdQueue {
public:
    CCmdQueue() = default;
    CCmdQueue(const CCmdQueue&) = delete;
    CCmdQueue& operator=(const CCmdQueue&) = delete;
    // Releases every command still queued: their callers wake without the command having run.
    ~CCmdQueue();

    // Appends the command (the queue takes a reference) and signals the queue event.
    void PlaceCmd(CCommand* command);
    // The head command with the queue's reference, or null when the queue is empty.
    CRefPtr<CCommand> PopCmd();
    bool IsEmpty();
    CEvent& GetEvent() { return m_event; }

    // Places command `id` with the caller's argument record and waits without a time limit until
    // the engine thread has run it. Never call it on the engine thread.
    void PlaceBlockingCmd(uint32_t id, void* args);

private:
    std::deque<CRefPtr<CCommand>> m_commands;
    std::mutex m_lock;
    CEvent m_event;  // auto-reset
};

}  // namespace zorvik
