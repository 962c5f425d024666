/*
 * Starts staged programs as child processes and speaks to the daemon's socket from both ends:
 * ProgramPeer answers offers and exchanges pictures, AppPeer collects frames on a thread of its
 * own. Requests from both pass through Call, which trims the output to what came back, so a size
 * of 36 means a header alone. On the program side the order is WaitForOffer, StartReader,
 * Exchange, because StartReader stores the offer and the capacity that Exchange uses. Processes
 * and frames are polled in steps of 10 ms, 100 to the second.
 */
#include "daemon_fixture.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "driver/client/velmora_wire.h"

namespace zorvik::velmora::testing {

using namespace std::chrono_literals;

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora-test-XXXXXX").string();
    // mkdtemp writes the real name over the X's in the pattern's own storage, so the pattern is
    // the folder's path only after it succeeds.
    if (::mkdtemp(pattern.data()) != nullptr) {
        m_path = pattern;
    }
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // This overload reports file system errors through its argument; an exception leaving a
    // destructor would end the whole test program.
    std::filesystem::remove_all(m_path, ignored);
}

namespace {

std::vector<std::string> WithSocket(const std::string& socket,
                                    const std::vector<std::string>& arguments) {
    std::vector<std::string> words = {"--socket", socket};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return words;
}

}  // namespace

StagedProcess::StagedProcess(const std::string& name, const std::vector<std::string>& arguments) {
    const char* stage = std::getenv("ZORVIK_STAGE_DIR");
    const std::string program = std::string(stage ? stage : ".") + "/" + name;
    std::vector<std::string> words = {program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into the strings of words, so words must not change from here until the child
    // has called execv.
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    // The argument list is complete before the fork, leaving the child only execv to call. If that
    // fails the child exits with 127, which WaitForExit returns like any other exit code.
    m_pid = ::fork();
    if (m_pid == 0) {
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
}

StagedProcess::~StagedProcess() {
    // m_pid is positive only while the child has not been reaped. The guard matters because kill
    // with -1 would signal every process the user may signal.
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
}

bool StagedProcess::IsRunning() {
    if (m_pid <= 0) {
        return false;
    }
    int status = 0;
    // WNOHANG gives 0 while the child runs. Once it has ended this call reaps it and drops its
    // status, so a later WaitForExit returns -1.
    if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_pid = -1;
        return false;
    }
    return true;
}

// Returns the exit code, or -1 when a signal ended the program, the time ran out or it was reaped
// before. After a timeout the program is still running.
int StagedProcess::WaitForExit(int seconds) {
    for (int step = 0; step < seconds * 100 && m_pid > 0; ++step) {
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(10ms);
    }
    return -1;
}

void StagedProcess::Signal(int signal) {
    if (m_pid > 0) {
        ::kill(m_pid, signal);
    }
}

// Members are initialised in the order of their declaration, so m_socket must be declared before
// m_process, which reads it.
Daemon::Daemon(const TempFolder& folder, const std::vector<std::string>& arguments)
    : m_socket(folder.Path() + "/velmorad"),
      m_process("velmorad", WithSocket(m_socket, arguments)) {
    // Tries to connect for about 30 seconds, and gives up early if the daemon exits.
    for (int step = 0; step < 3000 && m_process.IsRunning(); ++step) {
        VelmoraDevice probe;
        if (probe.Open(m_socket)) {
            m_up = true;
            return;
        }
        std::this_thread::sleep_for(10ms);
    }
}

int RunStagedProgram(const std::string& name, const std::vector<std::string>& arguments,
                     int seconds) {
    // The process is a local, so a program that overruns its time is killed on return.
    StagedProcess process(name, arguments);
    return process.WaitForExit(seconds);
}

DeviceHeader MakeHeader(uint32_t sessionId, uint32_t clientProcessId, uint32_t clientKey,
                        uint32_t offerTag, uint32_t frameCount, uint32_t payloadLength) {
    // The header holds frameCount before offerTag, the reverse of the parameters.
    return DeviceHeader{36, sessionId,  clientProcessId, 0xFFFFFFFF,   clientKey,
                        0,  frameCount, offerTag,        payloadLength};
}

DeviceHeader InitialWaitRequest() {
    return MakeHeader();
}

DeviceHeader CallResult::Header() const {
    DeviceHeader header{};
    if (output.size() >= sizeof(header)) {
        std::memcpy(&header, output.data(), sizeof(header));
    }
    return header;
}

CallResult Call(VelmoraDevice& device, uint32_t code, const std::vector<uint8_t>& input,
                uint32_t capacity) {
    CallResult result;
    result.output.resize(capacity);
    uint32_t returned = 0;
    result.error = device.Control(code, input, result.output, &returned);
    result.output.resize(returned);
    return result;
}

std::vector<uint8_t> Bytes(const DeviceHeader& header, const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> bytes(sizeof(header) + payload.size());
    std::memcpy(bytes.data(), &header, sizeof(header));
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!payload.empty()) {
        std::memcpy(bytes.data() + sizeof(header), payload.data(), payload.size());
    }
    return bytes;
}

ProgramPeer::ProgramPeer(const std::string& socketPath) : socket(socketPath) {
    waitHandle.Open(socket);
    controlHandle.Open(socket);
}

CallResult ProgramPeer::Wait(const DeviceHeader& request) {
    return Call(waitHandle, IOCTL_WAIT_FOR_CLIENT, Bytes(request), 36);
}

bool ProgramPeer::WaitForOffer(DeviceHeader request, DeviceHeader* offer, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        const CallResult result = Wait(request);
        if (result.error == kErrorSuccess && result.output.size() == 36) {
            *offer = result.Header();
            return true;
        }
        if (result.error != kErrorSemTimeout) {
            return false;
        }
        // The caller's request may accept an earlier offer, so it is sent once; after a timeout
        // only plain waits follow.
        request = InitialWaitRequest();
    }
    return false;
}

void ProgramPeer::Control(uint32_t code) {
    Call(controlHandle, code, Bytes(MakeHeader()), 0);
}

bool ProgramPeer::StartReader(const DeviceHeader& offer, CallResult* firstFrame) {
    accepted = offer;
    if (!reader.Open(socket)) {
        return false;
    }
    readerCapacity = 36;
    for (int step = 0; step < 10; ++step) {
        CallResult result = Exchange({});
        if (result.error != kErrorSuccess) {
            return false;
        }
        const DeviceHeader header = result.Header();
        if (result.output.size() == 36 && header.payloadLength != 0) {
            // A lone header names the payload size: 16 bytes make the next capacity 52.
            readerCapacity = 36 + header.payloadLength;
            continue;
        }
        if (result.output.size() > 36) {
            *firstFrame = std::move(result);
            return true;
        }
    }
    return false;
}

CallResult ProgramPeer::Exchange(const std::vector<uint8_t>& picture, uint32_t capacity) {
    const DeviceHeader header =
        MakeHeader(1, accepted.clientProcessId, accepted.clientKey, accepted.offerTag, 1,
                   static_cast<uint32_t>(picture.size()));
    return Call(reader, IOCTL_EXCHANGE_FRAME, Bytes(header, picture),
                capacity ? capacity : readerCapacity);
}

AppPeer::AppPeer(const std::string& socket) {
    m_thread = std::thread([this, socket] { Run(socket); });
    // Run sets m_opened when its first request has returned, not when the device opens.
    for (int step = 0; step < 3000 && !m_opened.load(); ++step) {
        std::this_thread::sleep_for(10ms);
    }
}

AppPeer::~AppPeer() {
    Stop();
}

void AppPeer::Stop() {
    m_stop.store(true);
    // Run sees the stop flag only between requests, so join lasts until the current one returns.
    // The check lets the destructor follow an explicit Stop.
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void AppPeer::Run(std::string socket) {
    VelmoraDevice device;
    if (!device.Open(socket)) {
        return;
    }
    uint32_t capacity = 36;
    const std::vector<uint8_t> request = Bytes(MakeHeader(0, 0, 0, 0));
    while (!m_stop.load()) {
        CallResult result = Call(device, IOCTL_APP_RECEIVE_FRAME, request, capacity);
        m_opened.store(true);
        if (result.error == kErrorSemTimeout) {
            continue;
        }
        if (result.error != kErrorSuccess) {
            return;
        }
        const DeviceHeader header = result.Header();
        if (result.output.size() == 36) {
            capacity = 36 + header.payloadLength;
            continue;
        }
        // Locked only after the request has returned, so readers of m_frames never wait on the
        // daemon.
        std::lock_guard lock(m_lock);
        m_frames.push_back(
            {header, std::vector<uint8_t>(result.output.begin() + 36, result.output.end())});
    }
}

bool AppPeer::WaitForFrames(size_t count, std::vector<Frame>* frames, int seconds) {
    for (int step = 0; step < seconds * 100; ++step) {
        {
            std::lock_guard lock(m_lock);
            if (m_frames.size() >= count) {
                *frames = m_frames;
                return true;
            }
        }
        // Sleeps outside the lock's scope so that Run can add frames meanwhile.
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

size_t AppPeer::FrameCount() {
    std::lock_guard lock(m_lock);
    return m_frames.size();
}

}  // namespace zorvik::velmora::testing
