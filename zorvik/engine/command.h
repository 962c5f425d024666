// The engine's commands, one struct each, and CCommand: one placed command with its caller's
// completion. The command's position in EngineCommand is its number (1 to 5) less one.
//
// A caller waits until its command is dropped: by the engine thread after running it, or by a
// queue destroyed with the command still in it (then the command never ran and its results, such
// as the reader id slot, are left as they were).
#pragma once

#include <cstdint>
#include <future>
#include <string>
#include <utility>
#include <variant>

#include "frame/frame_format.h"
#include "zorvik/pipeline/tracking_info.h"

namespace zorvik {

// 1: start the script at `path` (UTF-8).
struct LoadScriptCmd {
    std::string path;
};

// 2: shut the script at `path` down.
struct ShutdownScriptCmd {
    std::string path;
};

// 3: register a reader; the engine stores the new reader id in *slot (the caller's).
struct AddReaderCmd {
    uint32_t* slot = nullptr;
};

// 4: unregister a reader.
struct RemoveReaderCmd {
    uint32_t readerId = 0;
};

// 5: draw on `picture` (the caller's) and write `output` (the caller's return payload).
struct DrawFrameCmd {
    uint32_t readerId = 0;
    TrackingInfo info;
    uint8_t* picture = nullptr;
    uint8_t* output = nullptr;
    const FrameFormat* format = nullptr;
};

using EngineCommand =
    std::variant<LoadScriptCmd, ShutdownScriptCmd, AddReaderCmd, RemoveReaderCmd, DrawFrameCmd>;

class CCommand {
public:
    explicit CCommand(EngineCommand args) : m_args(std::move(args)) {}
    CCommand(CCommand&&) noexcept = default;
    CCommand& operator=(CCommand&&) noexcept = default;
    // Wakes the caller (an unkept promise makes its future ready).
    ~CCommand() = default;

    // The command's number, 1 to 5.
    uint32_t GetId() const noexcept { return static_cast<uint32_t>(m_args.index()) + 1; }
    const EngineCommand& GetArgs() const noexcept { return m_args; }
    // The caller's side: ready once this command is gone. Taken once, before the command is
    // queued.
    std::future<void> Completion() { return m_done.get_future(); }

private:
    EngineCommand m_args;
    std::promise<void> m_done;
};

}  // namespace zorvik
