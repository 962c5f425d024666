#include "common/thread.h"

#include <pthread.h>

#include <system_error>

#include "common/exceptions.h"

namespace zorvik {

CThread::~CThread() {
    if (m_thread.joinable()) {
        m_thread.detach();
    }
}

void CThread::ThreadProc(CThread* self) {
    pthread_setname_np(pthread_self(), self->ThreadName());
    self->m_exitCode.store(self->Run(), std::memory_order_relaxed);
    // May destroy the object; nothing of it is touched afterwards.
    self->Release();
}

void CThread::Start() {
    if (IsStarted()) {
        return;
    }
    AddRef();
    std::unique_lock lock(m_waitMutex);
    try {
        m_thread = std::thread(&CThread::ThreadProc, this);
    } catch (const std::system_error& error) {
        uint32_t code = static_cast<uint32_t>(error.code().value());
        lock.unlock();
        Release();  // may destroy the object
        throw CGLE("Error _CThread::_Start()", code);
    }
    m_started.store(true, std::memory_order_relaxed);
}

void CThread::Wait() {
    std::lock_guard lock(m_waitMutex);
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) {
        m_thread.join();
    }
}

}  // namespace zorvik
