// A scripted stand-in for velmorad, for the cases that need exact control of the driver's replies:
// a SOCK_SEQPACKET server speaking the daemon's wire format (driver/client/velmora_wire.h) whose
// answers come from the test's script. Every request is logged.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "driver/client/velmora_device.h"
#include "driver/client/velmora_peer.h"

namespace zorvik {

struct ScriptedRequest {
    int connection = 0;  // connections are numbered from 1 in the order they were accepted
    uint32_t code = 0;
    std::vector<uint8_t> input;
    uint32_t outputCapacity = 0;

    velmora::DeviceHeader Header() const;
};

struct ScriptedReply {
    uint32_t error = 0;
    std::vector<uint8_t> output;
};

class ScriptedDriver {
public:
    // Called on the connection's thread for every request; may block in Sleep.
    using Script = std::function<ScriptedReply(const ScriptedRequest&)>;

    // Listens at `path` and answers with `script`.
    ScriptedDriver(std::string path, Script script);
    ~ScriptedDriver();
    ScriptedDriver(const ScriptedDriver&) = delete;
    ScriptedDriver& operator=(const ScriptedDriver&) = delete;

    // Sleeps up to `ms`, less when the driver is being shut down or Wake is called.
    void Sleep(uint32_t ms);
    void Wake();

    // Waits (up to a generous limit) until `done` holds for the request log; returns the log.
    std::vector<ScriptedRequest> WaitUntil(
        const std::function<bool(const std::vector<ScriptedRequest>&)>& done);
    std::vector<ScriptedRequest> Log();

private:
    void AcceptLoop();
    void Serve(velmora::PeerConnection& peer, int connection);

    std::string m_path;
    Script m_script;
    std::unique_ptr<velmora::PeerListener> m_listener;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stopping = false;
    uint64_t m_wakeCount = 0;
    std::vector<ScriptedRequest> m_log;
    std::vector<std::unique_ptr<velmora::PeerConnection>> m_connections;
    std::vector<std::thread> m_threads;
    std::thread m_acceptThread;
};

// A reply carrying a header and `payloadBytes` bytes of payload (bytes 36 on, a counting pattern).
ScriptedReply FrameReply(const velmora::DeviceHeader& header, uint32_t payloadBytes);
// A reply carrying an offer.
ScriptedReply OfferReply(uint32_t processId, uint32_t key, uint32_t tag);

}  // namespace zorvik
