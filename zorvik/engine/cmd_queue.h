// The engine's command queue: other threads place commands and block until the engine thread has
// run them (or until the queue is destroyed with them still in it). Commands run in the order
// they were placed.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <stop_token>

#include "zorvik/engine/command.h"

namespace zorvik {

class CCmdQueue {
public:
    CCmdQueue() = default;
    CCmdQueue(const CCmdQueue&) = delete;
    CCmdQueue& operator=(const CCmdQueue&) = delete;
    // Drops every command still queued: their callers wake without the command having run.
    ~CCmdQueue();

    // Appends the command at the tail and wakes the engine thread.
    void PlaceCmd(CCommand command);
    // The head command, or nothing when the queue is empty.
    std::optional<CCommand> PopCmd();
    bool IsEmpty() const;
    // The engine thread's wait: until a command is queued or a stop is requested. False when a
    // stop was requested; the stop wins over commands still queued.
    bool WaitForCommand(std::stop_token stop);

    // Places the command and waits without a time limit until the engine thread has run it (or
    // the queue is gone). Never call it on the engine thread.
    void PlaceBlockingCmd(EngineCommand command);

private:
    // Guards the list only; never held while a command runs.
    mutable std::mutex m_lock;
    std::condition_variable_any m_placed;
    std::deque<CCommand> m_commands;
};

}  // namespace zorvik
